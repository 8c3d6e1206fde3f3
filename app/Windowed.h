#pragma once
// Keeps a window of fixed size a window: when a window manager makes it full-screen or maximized
// anyway (a key binding, a menu, wmctrl), it is put back at once. Either would only show the
// fixed layout in a corner of a black screen.

class QWidget;

namespace karvo {

void StayWindowed(QWidget* window);

} // namespace karvo
