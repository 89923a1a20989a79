/*
 * Loads Qt's own translations for a locale into a translator that skips the QShortcut context,
 * leaving shortcut key names untranslated, and installs it on the application.
 */
#include "controls/QtStartup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's translations but for the key names of shortcuts, which Qt translates in the
// "QShortcut" context ("Strg+D", "Control+D").
class QtTextsTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
        int n) const override
    {
        // An empty answer lets the application fall back to the source text.
        if (qstrcmp(context, "QShortcut") == 0)
            return QString();
        return QTranslator::translate(context, sourceText, disambiguation, n);
    }
};

} // namespace

QTranslator *loadQtTranslations(const QLocale &locale)
{
    auto *translator = new QtTextsTranslator(QCoreApplication::instance());
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // Parented to the application, so a failed translator is deleted now rather than at exit;
        // null tells the caller.
        delete translator;
        return nullptr;
    }
    return translator;
}
