// Text colours kept readable on whatever background the palette gives.
#include "controls/ColorContrast.h"
#include "controls/LimitedEdit.h"
#include "controls/TextColor.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

class tst_TextColor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readableTextColorFollowsThePalette();
};

void tst_TextColor::readableTextColorFollowsThePalette()
{
    // Puts the application palette back when the test ends, even on a failure, so no later code
    // sees the dark or light palette set here.
    const QPalette original = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    const QColor lightWindow(0xef, 0xef, 0xef);
    const QColor darkWindow(0x22, 0x20, 0x20);
    const QColor darkBase(0x3d, 0x3d, 0x3d);
    QPalette light = original;
    light.setColor(QPalette::Window, lightWindow);
    light.setColor(QPalette::Base, Qt::white);
    QPalette dark = original;
    dark.setColor(QPalette::Window, darkWindow);
    dark.setColor(QPalette::Base, darkBase);
    const QColor maroon(128, 0, 0);
    const QColor navy(0, 0, 128);
    const auto label
        = [](QWidget *widget) { return widget->palette().color(QPalette::WindowText); };
    const auto field = [](QWidget *widget) { return widget->palette().color(QPalette::Text); };

    QApplication::setPalette(light);
    QWidget parent;
    auto *caption = new QLabel(QStringLiteral("Красный"), &parent);
    // The two calls on each widget check that a later call replaces the earlier colour and does
    // not stack on it.
    setReadableTextColor(caption, QPalette::WindowText, navy);
    setReadableTextColor(caption, QPalette::WindowText, maroon); // the later colour holds
    auto *edit = new LimitedEdit(&parent);                       // an edit has children of its own
    edit->move(0, 20);
    setReadableTextColor(edit, QPalette::Text, maroon);
    setReadableTextColor(edit, QPalette::Text, navy);
    // On the light palette both colours are readable as given, so they stay exactly as asked.
    QCOMPARE(label(caption), maroon);
    QCOMPARE(field(edit), navy);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    // Changed while the program runs (Qt tells the windows in posted events): both follow,
    // either way, each against its own background.
    QApplication::setPalette(dark);
    // The palette reaches the widgets through posted events, so these wait until each background
    // has changed before the text colours are read.
    QTRY_COMPARE(caption->palette().color(QPalette::Window), darkWindow);
    QTRY_COMPARE(edit->palette().color(QPalette::Base), darkBase);
    // On the dark background the text becomes what textColorOn gives for the asked colour, and it
    // must reach ReadableContrast against that background.
    QCOMPARE(label(caption), textColorOn(maroon, darkWindow));
    QVERIFY(contrastRatio(label(caption), darkWindow) >= ReadableContrast);
    QCOMPARE(field(edit), textColorOn(navy, darkBase));
    QVERIFY(contrastRatio(field(edit), darkBase) >= ReadableContrast);
    QApplication::setPalette(light);
    QTRY_COMPARE(caption->palette().color(QPalette::Window), lightWindow);
    QTRY_COMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));
    // Back on the light palette the asked colours return, so each widget keeps the colour it was
    // asked for, not only the adjusted one.
    QCOMPARE(label(caption), maroon);
    QCOMPARE(field(edit), navy);

    // And when only the parent's background changes.
    QPalette parentPalette = parent.palette();
    // Only Window changes: the caption is drawn on Window and adjusts to black, while the edit is
    // drawn on Base, which stays white, so navy stays.
    parentPalette.setColor(QPalette::Window, Qt::black);
    parent.setPalette(parentPalette);
    QCOMPARE(label(caption), textColorOn(maroon, Qt::black));
    QCOMPARE(field(edit), navy);
}

QTEST_MAIN(tst_TextColor)
#include "tst_textcolor.moc"
