#include "app/ComboBox.h"

#include <QCompleter>
#include <QLineEdit>

namespace karvo {

ComboBox::ComboBox(QWidget* parent, Completion completion) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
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
    return itemText(index).toStdU16String();
}

void ComboBox::AddItem(const std::u16string& item)
{
    // QComboBox selects the first item added to an empty list, which would overwrite the text.
    const QString text = currentText();
    const int index = currentIndex();
    addItem(QString::fromStdU16String(item));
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
    return currentText().toStdU16String();
}

void ComboBox::SetText(const std::u16string& text)
{
    setEditText(QString::fromStdU16String(text));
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
