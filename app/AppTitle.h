#pragma once
// The application title: the caption of the message box and of the failure display. It is taken
// from the name of the program's file, so a renamed program shows its new name.

#include <QString>

namespace karvo {

// The title for a program file: the part after the last "/", cut at its first ".", and every
// character after the first lower-cased the way the locale in use does it ("TOOL.OLD" -> "Tool").
QString ApplicationTitleFromPath(const QString& programPath);

// The title fixed at start-up (set once by Application; empty until then).
const QString& ApplicationTitle();
void SetApplicationTitle(const QString& title);

} // namespace karvo
