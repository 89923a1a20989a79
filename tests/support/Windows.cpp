/*
 * Builds the program's main and base windows for a test and points the globals Form1 and Form2 at
 * them, then shows or activates the main window and drives the Ctrl+F round trip into the base
 * window. expectEditorState compares the whole editor at once, its shorter form deriving the
 * fields and preview from the three components.
 */
#include "tests/support/Windows.h"

#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/TrackBar.h"
#include "tests/support/XTools.h"

#include <QTest>
#include <QTimer>

Windows::Windows()
{
    Form1 = &form1;
    Form2 = &form2;
}

bool Windows::show()
{
    form1.show();
    return QTest::qWaitForWindowExposed(&form1);
}

bool Windows::showActive()
{
    return ::showActive(&form1);
}

void Windows::viewBase(const std::function<void()> &act)
{
    form1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form1));
    bool ran = false;
    // A zero timer fires only when an event loop turns, so `ran` is true after keyClick only if
    // the Ctrl+F handler keeps a loop running while the base window is open; the check then runs
    // inside that loop.
    QTimer::singleShot(0, &form2, [&] {
        ran = true;
        if (!QTest::qWaitForWindowActive(&form2)) {
            // QFAIL returns from the lambda alone, so the base window is closed first to let
            // keyClick return and the failure reach the test function.
            form2.close();
            QFAIL("the base window did not become active");
        }
        act();
        if (form2.isVisible()) { // a failed check left it open
            form2.close();
            QFAIL("the base window stayed open");
        }
    });
    QTest::keyClick(&form1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(ran);
    QVERIFY(!form2.isVisible());
}

void expectEditorState(const TForm1 &form, const QString &code, int red, int green, int blue,
    const QStringList &fields, ColorValue preview)
{
    QCOMPARE(form.color->text(), code);
    QCOMPARE(form.RBar->position(), red);
    QCOMPARE(form.GBar->position(), green);
    QCOMPARE(form.BBar->position(), blue);
    QCOMPARE(QStringList({ form.REdit->text(), form.GEdit->text(), form.BEdit->text() }), fields);
    QCOMPARE(form.Memo1->color(), preview);
}

void expectEditorState(const TForm1 &form, const QString &code, int red, int green, int blue)
{
    // For 18, 52, 86 the fields must read "18", "52", "86" and the preview must be RGB(18, 52,
    // 86).
    expectEditorState(form, code, red, green, blue,
        { QString::number(red), QString::number(green), QString::number(blue) },
        RGB(red, green, blue));
}
