#pragma once
// The words the window shows for a failure, in its language (Translations.h). The engine's
// failures are worded from what they carry (FailureDetail): the file, and the system's reason as
// the C library gives it in the user's locale. In Japanese each reads exactly as the engine's own
// message; a failure that carries nothing more (the window's own, already in its language) shows
// its message. File names that are not UTF-8 show their odd bytes as \xhh.

#include <QString>

#include <exception>

namespace karvo {

struct SaveNotice;
struct SettingsFileChoice;

QString FailureMessage(const std::exception& failure);

// What a save told on the way (SaveNotice), in the window's language; in Japanese as the engine's
// own text (SaveNoticeText).
QString SaveNoticeMessage(const SaveNotice& notice);

// What the window says of a settings file beside the program that it leaves alone (the choice's
// notice, in the window's language); empty when there is nothing to say.
QString SettingsNotice(const SettingsFileChoice& choice);

} // namespace karvo
