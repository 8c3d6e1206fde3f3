#pragma once
// Files dropped from a file manager: it offers them as text/uri-list. A field (or a section of
// the window, for its input field) takes the first of them when that is a local file: the
// field's text becomes its path, as if typed. Other URLs are refused, so a web link is never
// pasted in as text either.

#include <QString>

#include <optional>

class QMimeData;
class QWidget;

namespace karvo {

class ComboBox;

// The local path of the first URL a drag offers; nothing when it offers none or the first one is
// not a local file.
std::optional<QString> DroppedLocalFile(const QMimeData* mime);

// Makes `area` take dropped local files into `field`. For a file field, pass the field itself:
// its text part is covered too.
void AcceptFileDrops(QWidget* area, ComboBox* field);

} // namespace karvo
