#pragma once
// Files dropped from a file manager: it offers them as text/uri-list. A field (or a section of
// the window, for its input field) takes the first of them when that is a local file: the
// field's text becomes its path, as if typed. Other URLs are refused, so a web link is never
// pasted in as text either. A file URI carries the name's bytes percent-encoded, whatever they
// are: they are taken as bytes, so a name that is not UTF-8 arrives whole.

#include <optional>
#include <string>

class QMimeData;
class QWidget;

namespace karvo {

class ComboBox;

// The local path (its bytes) of the first URL a drag offers; nothing when it offers none or the
// first one is not a local file.
std::optional<std::string> DroppedLocalFile(const QMimeData* mime);

// Makes `area` take dropped local files into `field`. For a file field, pass the field itself:
// its text part is covered too.
void AcceptFileDrops(QWidget* area, ComboBox* field);

} // namespace karvo
