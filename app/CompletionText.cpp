#include "app/CompletionText.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace karvo {

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("karvo::CompletionText", text);
}

// A count with its digits grouped as the user's language groups them ("198,002,620").
QString Count(std::uint64_t n)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qulonglong>(n));
}

// " (全体の 12.5%) ": how much of the text `n` is; nothing when the text was not counted.
QString Share(std::uint64_t n, std::uint64_t units)
{
    if (units == 0)
        return {};
    const double percent = std::min(100.0, 100.0 * static_cast<double>(n) / static_cast<double>(units));
    const QString amount = percent < 0.1 ? Tr("0.1% 未満") : QLocale().toString(percent, 'f', 1) + u'%';
    return Tr(" (全体の %1) ").arg(amount);
}

QString LossLine(const QString& what, std::uint64_t firstLine)
{
    if (firstLine == 0)
        return what + QStringLiteral("ました");
    return what + QStringLiteral("ました (最初は %1 行目)").arg(firstLine);
}

} // namespace

QString CompletionText(const LossReport& loss)
{
    QString text = QStringLiteral("変換が完了しました");
    if (loss.unmappable != 0)
        text += u'\n' +
                LossLine(Tr("%1 文字%2を ? に置き換え").arg(Count(loss.unmappable), Share(loss.unmappable, loss.units)),
                         loss.FirstLine(LossKind::Unmappable));
    if (loss.bestFit != 0)
        text += u'\n' +
                LossLine(Tr("%1 文字%2を似た文字に置き換え").arg(Count(loss.bestFit), Share(loss.bestFit, loss.units)),
                         loss.FirstLine(LossKind::BestFit));
    if (loss.malformed != 0)
        text +=
            u'\n' +
            LossLine(
                Tr("不正なバイト列 %1 か所%2を置き換え").arg(Count(loss.malformed), Share(loss.malformed, loss.units)),
                loss.FirstLine(LossKind::Malformed));
    return text;
}

} // namespace karvo
