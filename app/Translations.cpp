/*
 * Chooses between Japanese and English and installs the matching translators on the application
 * object. WindowLanguageFor turns the user's language list into a choice, and UseWindowLanguage
 * acts on it: it removes what the last call installed, then loads Qt's texts and, for English, the
 * window's own. The two file-level pointers carry the installed translators from one call to the
 * next, and a QCoreApplication must exist before a translator is made.
 */
#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace karvo {

namespace {

// QPointer turns null when the application object deletes its children, so Remove does not delete
// a translator that is already gone.
QPointer<QTranslator> g_window;
QPointer<QTranslator> g_qt;

void Remove(QPointer<QTranslator>& translator)
{
    if (translator != nullptr) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// A translator owned by the application object, installed when `load` finds its file.
template <typename Load>
QPointer<QTranslator> Install(Load&& load)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!load(*translator)) {
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace

WindowLanguage WindowLanguageFor(const QStringList& uiLanguages)
{
    // Languages the window lacks are skipped: {"fr-FR", "ja-JP", "en-US"} gives Japanese.
    for (const QString& name : uiLanguages) {
        const QLocale::Language language = QLocale(name).language();
        if (language == QLocale::Japanese)
            return WindowLanguage::Japanese;
        if (language == QLocale::English)
            return WindowLanguage::English;
    }
    return WindowLanguage::English;
}

QStringList TranslationFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/../share/karvo/translations"),
            QStringLiteral(KARVO_TRANSLATIONS_DIR)};
}

bool UseWindowLanguage(WindowLanguage language)
{
    Remove(g_window);
    Remove(g_qt);
    const QString code = language == WindowLanguage::Japanese ? QStringLiteral("ja") : QStringLiteral("en");
    // Qt's own, where Debian's qt6-translations-l10n has put them; without them Qt speaks English.
    g_qt = Install([&code](QTranslator& t) {
        return t.load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    });
    if (language == WindowLanguage::Japanese)
        return true; // the texts as written
    g_window = Install([](QTranslator& t) {
        for (const QString& folder : TranslationFolders())
            if (t.load(QStringLiteral("karvo_en"), folder))
                return true;
        return false;
    });
    return g_window != nullptr;
}

} // namespace karvo
