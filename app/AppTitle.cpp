#include "app/AppTitle.h"

#include <QLocale>

namespace karvo {

QString ApplicationTitleFromPath(const QString& programPath)
{
    QString name = programPath.mid(programPath.lastIndexOf(u'/') + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    if (name.isEmpty())
        return name;
    // The first character stays as it is; a surrogate pair counts as one character.
    const qsizetype first = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
    return name.left(first) + QLocale().toLower(name.mid(first));
}

namespace {
QString& TitleStorage()
{
    static QString title;
    return title;
}
} // namespace

const QString& ApplicationTitle()
{
    return TitleStorage();
}

void SetApplicationTitle(const QString& title)
{
    TitleStorage() = title;
}

} // namespace karvo
