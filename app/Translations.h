#pragma once
// The window's language. Its texts are written in Japanese; an English translation (karvo_en.qm)
// serves every user who does not ask for Japanese before English. Qt's own texts (the file
// dialog, a field's context menu) follow the same choice.

#include <QString>
#include <QStringList>

namespace karvo {

enum class WindowLanguage { Japanese, English };

// The first of the user's languages, in their order (QLocale::system().uiLanguages(), which Qt
// takes from LANGUAGE, LC_ALL, LC_MESSAGES and LANG), that the window speaks; English when it
// speaks none of them ("C" included).
WindowLanguage WindowLanguageFor(const QStringList& uiLanguages);

// Installs the translations of `language`, in place of any installed before; windows made from
// then on speak it. False when the window's own translation (English) cannot be found: its texts
// then stay Japanese.
bool UseWindowLanguage(WindowLanguage language);

// Where karvo_en.qm is looked for, in order: beside the program as installed
// (bin/../share/karvo/translations, which the build tree mirrors), then where it was installed to.
QStringList TranslationFolders();

} // namespace karvo
