// What assistive technologies get of the main window: the two glyph buttons and the preview
// named, the preview a button whose press action opens the colour dialog.
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/QtStartup.h"
#include "editor/Unit1.h"
#include "tests/support/ColorDialogAnswerer.h"
#include "tests/support/Windows.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// Reads the accessible interfaces inside the test's own process, on windows made as main() makes
// them, with no accessibility bus in between.
class tst_Accessibility : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void glyphButtonsAreNamed_data();
    void glyphButtonsAreNamed();
    void previewIsNamedByItsColor();
    void previewPressActionOpensTheDialog();
};

void tst_Accessibility::initTestCase()
{
    QCoreApplication::setApplicationName(u"Tintora"_s);
    keepQtSettingsOffDisk();
}

void tst_Accessibility::glyphButtonsAreNamed_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::newRow("BitBtn1") << "BitBtn1"
                             << "Копировать"
                             << "Copy";
    QTest::newRow("BitBtn2") << "BitBtn2"
                             << "Копировать с #"
                             << "Copy with #";
}

void tst_Accessibility::glyphButtonsAreNamed()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(QString, description);
    Windows windows;
    QVERIFY(windows.show());
    // The button is looked up by its object name, the row's first column, among the main window's
    // children.
    QAccessibleInterface *accessible
        = QAccessible::queryAccessibleInterface(windows.form1.findChild<QPushButton *>(button));
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    // The hint stays what it was: the description.
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

void tst_Accessibility::previewIsNamedByItsColor()
{
    Windows windows;
    QVERIFY(windows.show());
    TForm1 &form = windows.form1;
    QAccessibleInterface *preview = QAccessible::queryAccessibleInterface(form.Memo1);
    QVERIFY(preview);
    QCOMPARE(preview->role(), QAccessible::Button);
    QCOMPARE(preview->text(QAccessible::Name), u"Образец цвета 000000"_s);
    // Lowercase input is named in uppercase: "ff8000" gives "FF8000".
    form.color->setText(u"ff8000"_s);
    QCOMPARE(preview->text(QAccessible::Name), u"Образец цвета FF8000"_s);
    // What it shows: an incomplete code leaves it as it was.
    form.color->setText(u"12"_s);
    QCOMPARE(preview->text(QAccessible::Name), u"Образец цвета FF8000"_s);
    // Focusable, so keyboard users can reach the preview and press it.
    QVERIFY(preview->state().focusable);
}

void tst_Accessibility::previewPressActionOpensTheDialog()
{
    Windows windows;
    QVERIFY(windows.showActive());
    TForm1 &form = windows.form1;
    form.color->setText(u"1F40C0"_s);
    QAccessibleActionInterface *actions
        = QAccessible::queryAccessibleInterface(form.Memo1)->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The answerer is in place before the press so that it is there when the dialog appears;
    // QColor(18, 52, 86) is hex 123456, the code the field must then show.
    const ColorDialogAnswerer answerer(QColor(18, 52, 86));
    // The action returns at once; the dialog comes after.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Zero right after doAction proves the press returned before the dialog was answered; QTRY
    // then waits for the single answer.
    QCOMPARE(answerer.answered(), 0);
    QTRY_COMPARE(answerer.answered(), 1);
    QTRY_COMPARE(form.color->text(), u"123456"_s);
    // The sliders, fields and preview must follow the chosen colour too, not only the code field.
    expectEditorState(form, u"123456"_s, 18, 52, 86);
}

QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
