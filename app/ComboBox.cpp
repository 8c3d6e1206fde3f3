#include "app/ComboBox.h"

#include "settings/FileNameText.h"

#include <QCompleter>
#include <QLineEdit>

#include <unistd.h>

namespace karvo {

std::u16string NameFromShown(const QString& shown)
{
    const std::u16string text = shown.toStdU16String();
    std::u16string name = FileNameFromShown(text);
    if (name != text && ::access(FileNameBytes(text).c_str(), F_OK) == 0)
        return text;
    return name;
}

namespace {

// Inline completion of a path fills in no more than the rest of the part being typed, up to and
// with its "/", and nothing when the text names a file or a folder already: typing a folder's
// name must not pick a file inside it, which a click on 変換 would then convert.
class PathCompleter : public QCompleter {
public:
    using QCompleter::QCompleter;

    QString pathFromIndex(const QModelIndex& index) const override
    {
        const QString entry = QCompleter::pathFromIndex(index);
        const QString typed = completionPrefix();
        if (completionMode() != QCompleter::InlineCompletion || !entry.startsWith(typed))
            return entry;
        if (::access(FileNameBytes(NameFromShown(typed)).c_str(), F_OK) == 0)
            return typed;
        const qsizetype slash = entry.indexOf(u'/', typed.size());
        return slash < 0 ? entry : entry.left(slash + 1);
    }
};

} // namespace

ComboBox::ComboBox(QWidget* parent, Completion completion) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(new PathCompleter(model(), this));
    QCompleter* completer = this->completer();
    completer->setCompletionMode(completion == Completion::Inline ? QCompleter::InlineCompletion
                                                                  : QCompleter::PopupCompletion);
    // QComboBox also matches the text against its items with this sensitivity when the field
    // loses focus or takes Enter, and then shows the item found: case-insensitive, that put
    // "Dict.txt" where the user had typed "dict.txt".
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
}

int ComboBox::ItemCount() const
{
    return count();
}

std::u16string ComboBox::Item(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const QVariant name = itemData(index);
    return (name.isValid() ? name.toString() : itemText(index)).toStdU16String();
}

void ComboBox::AddItem(const std::u16string& item)
{
    // QComboBox selects the first item added to an empty list, which would overwrite the text.
    const QString text = currentText();
    const int index = currentIndex();
    addItem(QString::fromStdU16String(ShownFileName(item)), QString::fromStdU16String(item));
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (currentText() != text)
        setEditText(text);
}

void ComboBox::ClearItems()
{
    const QString text = currentText();
    clear();
    setEditText(text);
}

std::u16string ComboBox::Text() const
{
    const QString shown = currentText();
    if (shown == shownText_)
        return exactText_;
    // A history entry, picked or completed: the item's own name.
    if (currentIndex() >= 0 && itemText(currentIndex()) == shown)
        return Item(currentIndex());
    for (int i = 0; i < count(); ++i) {
        if (itemText(i) == shown)
            return Item(i);
    }
    return NameFromShown(shown);
}

void ComboBox::SetText(const std::u16string& text)
{
    exactText_ = text;
    shownText_ = QString::fromStdU16String(ShownFileName(text));
    setEditText(shownText_);
}

std::string ComboBox::FileName() const
{
    return FileNameBytes(Text());
}

void ComboBox::SetFileName(const std::string& bytes)
{
    SetText(FileNameText(bytes));
}

int ComboBox::ItemIndex() const
{
    return currentIndex();
}

void ComboBox::SetItemIndex(int index)
{
    setCurrentIndex(index);
}

} // namespace karvo
