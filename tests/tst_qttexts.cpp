// Qt's own texts in the user's language; the program's own texts as they stand.
#include "base/Unit2.h"
#include "controls/ColorDialog.h"
#include "controls/QtStartup.h"
#include "editor/Unit1.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/Windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Command-line switch that main checks first; colorDialogSpeaksTheSystemLanguage restarts this
// same executable with it, so each locale is tried in a fresh process.
const char ShowDialogTexts[] = "--show-colour-dialog-texts";

// Run in a child process with the environment a test gives it: starts as the program does,
// opens the program's colour dialog and prints its title and its cancel button's text.
int showColorDialogTexts(int argc, char **argv)
{
    QApplication application(argc, argv);
    keepQtSettingsOffDisk();
    // The translations follow QLocale::system(), which the child takes from the LANG, LANGUAGE and
    // LC_ variables the parent test left it, so each data row decides the language here.
    loadQtTranslations(QLocale::system());

    QStringList texts;
    // Modals that are not a QColorDialog are passed over; the colour dialog gives its title, then
    // its cancel button's text, and is rejected so that execute() returns.
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        if (!dialog)
            return;
        texts << dialog->windowTitle()
              << dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    ColorDialog component;
    component.execute();
    // One text per line, in the order the parent splits and compares them.
    std::fputs(texts.join(u'\n').toUtf8().constData(), stdout);
    // The exit code is 0 only when the dialog was answered with both texts collected; if it never
    // opened, the list is empty and the child returns 1.
    return texts.size() == 2 ? 0 : 1;
}

} // namespace

class tst_QtTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void colorDialogSpeaksTheSystemLanguage_data();
    void colorDialogSpeaksTheSystemLanguage();
    void ourTextsStayAsTheyStand_data();
    void ourTextsStayAsTheyStand();
};

void tst_QtTexts::initTestCase()
{
    // ourTextsStayAsTheyStand expects the about box to be titled with this same name.
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
}

void tst_QtTexts::colorDialogSpeaksTheSystemLanguage_data()
{
    QTest::addColumn<QStringList>("locale"); // environment variables, NAME=value
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("cancel");

    QTest::newRow("Russian") << QStringList({ u"LANG=ru_RU.UTF-8"_s }) << "Выбор цвета"
                             << "Отмена";
    QTest::newRow("C") << QStringList({ u"LANG=C.UTF-8"_s }) << "Select Color"
                       << "Cancel";
    QTest::newRow("no locale set") << QStringList() << "Select Color"
                                   << "Cancel";
    // LANG alone would give English; LC_MESSAGES set to Russian must still bring the Russian
    // texts.
    QTest::newRow("messages in Russian")
        << QStringList({ u"LANG=C.UTF-8"_s, u"LC_MESSAGES=ru_RU.UTF-8"_s }) << "Выбор цвета"
        << "Отмена";
}

void tst_QtTexts::colorDialogSpeaksTheSystemLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(QString, title);
    QFETCH(QString, cancel);

    // Whatever locale this test runs in, the child sees only the one given.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every inherited locale variable is dropped, LC_ALL included through the prefix, so only the
    // row's variables can reach the child.
    for (const QString &name : environment.keys()) {
        if (name == u"LANG" || name == u"LANGUAGE" || name.startsWith(u"LC_"))
            environment.remove(name);
    }
    // section() splits at the first '=': "LANG=ru_RU.UTF-8" gives the name "LANG" and the value
    // "ru_RU.UTF-8".
    for (const QString &variable : locale)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    // The offscreen platform lets the child open its dialog without a display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QProcess child;
    child.setProcessEnvironment(environment);
    // With exactly this one argument, the child's main takes the showColorDialogTexts branch
    // instead of running the suite.
    child.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(ShowDialogTexts) });
    QVERIFY(child.waitForFinished(60000));
    const QString shown = QString::fromUtf8(child.readAllStandardOutput());
    // On a crash or a nonzero exit, the child's error output becomes the failure message.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAllStandardError().constData());
    QCOMPARE(shown.split(u'\n'), QStringList({ title, cancel }));
}

void tst_QtTexts::ourTextsStayAsTheyStand_data()
{
    QTest::addColumn<QString>("language");
    // Each translates what Qt calls "OK" or "Ctrl", or both.
    QTest::newRow("Russian") << "ru_RU";
    QTest::newRow("German") << "de_DE";
    QTest::newRow("Spanish") << "es_ES";
    QTest::newRow("Turkish") << "tr_TR";
}

void tst_QtTexts::ourTextsStayAsTheyStand()
{
    QFETCH(QString, language);

    // loadQtTranslations returns the installed translator, or null when none was found for the
    // language; the unique_ptr deletes it at the end of the row, and a deleted QTranslator removes
    // itself from the application.
    const std::unique_ptr<QTranslator> translation(loadQtTranslations(QLocale(language)));
    QVERIFY(translation);
    Windows windows;
    TForm1 &form = windows.form1;
    QVERIFY(windows.show());

    // The menus show their shortcuts as the program writes them.
    QCOMPARE(form.N4->shortcut().toString(QKeySequence::NativeText), u"Ctrl+D"_s);
    QCOMPARE(form.N5->shortcut().toString(QKeySequence::NativeText), u"Ctrl+F"_s);
    QCOMPARE(form.N2->shortcut().toString(QKeySequence::NativeText), u"F2"_s);

    QStringList buttons;
    // Each box's button texts are collected, and its first button is clicked to close it.
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        for (QAbstractButton *button : box->buttons())
            buttons << button->text();
        box->buttons().constFirst()->click();
    });
    form.About1->trigger();
    // trigger() runs the about action at once, so the one box it opens has already been answered
    // here.
    QCOMPARE(answerer.boxes().size(), 1);
    QCOMPARE(answerer.boxes().constFirst().title, u"Tintora"_s);
    // A single button that still reads "OK" under the translation loaded above.
    QCOMPARE(buttons, QStringList({ u"OK"_s }));
}

int main(int argc, char **argv)
{
    // The child mode is chosen before any QApplication exists, because showColorDialogTexts builds
    // its own.
    if (argc == 2 && qstrcmp(argv[1], ShowDialogTexts) == 0)
        return showColorDialogTexts(argc, argv);
    QApplication application(argc, argv);
    tst_QtTexts test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qttexts.moc"
