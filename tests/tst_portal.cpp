// Picking through the desktop portal in a Wayland session: a right press on the preview asks
// the fake portal for a colour, and without a portal fit for it the screen is read as on X11.
// Runs offscreen and on the xcb platform (as under XWayland), on a private session bus.
#include "controls/ColorPickPortal.h"
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/QtStartup.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/FakePixels.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/PortalTools.h"
#include "tests/support/Windows.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// What the screen shows wherever the pointer is, when the screen is read.
constexpr ColorValue ScreenColor = RGB(0x12, 0x34, 0x56);

QString component(double value)
{
    return QString::number(value, 'g', 17);
}

QString colorAnswer(double red, double green, double blue)
{
    return u"color="_s + component(red) + u',' + component(green) + u',' + component(blue);
}

} // namespace

class tst_Portal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void componentOf_data();
    void componentOf();

    void rightPress_data();
    void rightPress();
    void pressBeforeTheVersionWaitsForIt_data();
    void pressBeforeTheVersionWaitsForIt();
    void refusedRequestLeavesTheScreenToTheNextPress();
    void secondPressWhileOpenStartsNothing();
    void colorDialogStaysAsItIs();

private:
    void startFake(const QStringList &options);
    void showForm();
    // A Wayland session with the fake portal started with `options`, and the window shown.
    void startInWaylandSession(const QStringList &options);
    ColorPickPortal *portal() const { return form->findChild<ColorPickPortal *>(); }
    QPoint inWindow(QPoint inPreview) const { return form->Memo1->mapTo(form, inPreview); }
    void pressRight()
    {
        QTest::mousePress(form->windowHandle(), Qt::RightButton, {}, inWindow({ 20, 20 }));
    }
    void releaseRight()
    {
        QTest::mouseRelease(form->windowHandle(), Qt::RightButton, {}, inWindow({ 25, 20 }));
    }
    void moveTo(QPoint at) { QTest::mouseMove(form->windowHandle(), inWindow(at)); }
    QString expectedParent() const;

    std::unique_ptr<FakePortal> fake;
    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
    FakePixels *pixels = nullptr;
};

void tst_Portal::initTestCase()
{
    QCoreApplication::setApplicationName(u"Tintora"_s);
    keepQtSettingsOffDisk();
    // The test command gives the test a bus of its own; the caller's would have a real portal.
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "run through CTest");
    QVERIFY(QDBusConnection::sessionBus().isConnected());
}

void tst_Portal::cleanup()
{
    windows.reset();
    form = nullptr;
    fake.reset();
    qunsetenv("WAYLAND_DISPLAY");
    QVERIFY(!QWidget::mouseGrabber());
}

void tst_Portal::startFake(const QStringList &options)
{
    fake = std::make_unique<FakePortal>(options, QStringLiteral(TINTORA_FAKE_PORTAL));
    QVERIFY(fake->ready());
}

void tst_Portal::showForm()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    auto source = std::make_unique<FakePixels>();
    pixels = source.get();
    pixels->value = ScreenColor;
    form->setPixelSource(std::move(source));
    form->color->setText(u"1F40C0"_s);
    QVERIFY(windows->showActive());
}

void tst_Portal::startInWaylandSession(const QStringList &options)
{
    qputenv("WAYLAND_DISPLAY", "wayland-tintora-test");
    startFake(options);
    if (!QTest::currentTestFailed())
        showForm();
}

QString tst_Portal::expectedParent() const
{
    if (QGuiApplication::platformName() == u"xcb")
        return u"x11:"_s + QString::number(form->winId(), 16);
    return QString();
}

void tst_Portal::componentOf_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("component");

    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("0.5 rounds up") << 0.5 << 128;
    QTest::newRow("1/255") << 1.0 / 255 << 1;
    QTest::newRow("127/255") << 127.0 / 255 << 127;
    QTest::newRow("254/255") << 254.0 / 255 << 254;
    QTest::newRow("just below a half step") << 127.49 / 255 << 127;
    QTest::newRow("1") << 1.0 << 255;
    QTest::newRow("above 1") << 1.5 << 255;
    QTest::newRow("below 0") << -0.25 << 0;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 255;
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << 0;
    QTest::newRow("NaN") << std::nan("") << 0;
}

void tst_Portal::componentOf()
{
    QFETCH(double, value);
    QFETCH(int, component);
    QCOMPARE(ColorPickPortal::componentOf(value), component);
}

void tst_Portal::rightPress_data()
{
    QTest::addColumn<bool>("waylandSession");
    QTest::addColumn<QStringList>("portal"); // the fake's options; "none": no portal at all
    QTest::addColumn<QString>("way");        // portal, portal answering later, or screen
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::addColumn<QString>("printed"); // on standard error; empty: nothing of ours

    const QString portal = u"portal"_s;
    // The picker is still open for a while after the release that opened it.
    const QString later = u"portal answering later"_s;
    const QString screen = u"screen"_s;
    const QStringList orange { u"--answer"_s, colorAnswer(1, 0.5, 0) };
    const QStringList delayed { u"--delay"_s, u"500"_s };

    QTest::newRow("1, 0.5, 0") << true << orange << portal << "FF8000" << 255 << 128 << 0 << "";
    QTest::newRow("1/255, 254/255, 127/255")
        << true << QStringList { u"--answer"_s, colorAnswer(1.0 / 255, 254.0 / 255, 127.0 / 255) }
        << portal << "01FE7F" << 1 << 254 << 127 << "";
    QTest::newRow("outside 0 to 1")
        << true << QStringList { u"--answer"_s, colorAnswer(1.5, -0.25, 0.5) } << portal << "FF0080"
        << 255 << 0 << 128 << "";
    // The answer goes out before the handle: only a subscription made before the call sees it.
    QTest::newRow("answer before the handle")
        << true << orange + QStringList { u"--answer-first"_s } << portal << "FF8000" << 255 << 128
        << 0 << "";
    // Anyone on the bus can send a signal to the handle; only the portal's answer is taken.
    QTest::newRow("another client answers first")
        << true << orange + delayed + QStringList { u"--impostor"_s } << later << "FF8000" << 255
        << 128 << 0 << "";
    QTest::newRow("answer after a while")
        << true << orange + delayed << later << "FF8000" << 255 << 128 << 0 << "";
    QTest::newRow("older portal's own handle")
        << true << orange + delayed + QStringList { u"--own-handle"_s } << later << "FF8000" << 255
        << 128 << 0 << "";

    QTest::newRow("cancelled") << true << QStringList { u"--answer"_s, u"cancel"_s } << portal
                               << "1F40C0" << 31 << 64 << 192 << "";
    QTest::newRow("cancelled after a while")
        << true << QStringList { u"--answer"_s, u"cancel"_s } + delayed << later << "1F40C0" << 31
        << 64 << 192 << "";
    // The wlroots backend answers Esc so: the user's cancel, nothing to tell.
    QTest::newRow("ended another way") << true << QStringList { u"--answer"_s, u"ended"_s }
                                       << portal << "1F40C0" << 31 << 64 << 192 << "";
    QTest::newRow("unknown response")
        << true << QStringList { u"--answer"_s, u"unknown"_s } << portal << "1F40C0" << 31 << 64
        << 192 << "Tintora: PickColor ended with response 3.";
    QTest::newRow("success without a colour")
        << true << QStringList { u"--answer"_s, u"no-color"_s } << portal << "1F40C0" << 31 << 64
        << 192 << "Tintora: PickColor answered without a (ddd) color.";

    // Refused on the bus after the release: nothing changes (the next press is the screen's).
    QTest::newRow("PickColor fails on the bus")
        << true << QStringList { u"--answer"_s, u"error"_s } << portal << "1F40C0" << 31 << 64
        << 192 << "Tintora: org.freedesktop.portal.Error.Failed: Picking failed.";
    QTest::newRow("version 1") << true << QStringList { u"--version"_s, u"1"_s } << screen
                               << "123456" << 0x12 << 0x34 << 0x56 << "";
    QTest::newRow("no screenshot interface")
        << true << QStringList { u"--no-screenshot"_s } << screen << "123456" << 0x12 << 0x34
        << 0x56 << "Tintora: org.freedesktop.DBus.Error.InvalidArgs: No such interface.";
    QTest::newRow("no portal") << true << QStringList { u"none"_s } << screen << "123456" << 0x12
                               << 0x34 << 0x56
                               << "Tintora: org.freedesktop.DBus.Error.ServiceUnknown: ";
    QTest::newRow("X11 session") << false << orange << screen << "123456" << 0x12 << 0x34 << 0x56
                                 << "";
}

void tst_Portal::rightPress()
{
    QFETCH(bool, waylandSession);
    QFETCH(QStringList, portal);
    QFETCH(QString, way);
    QFETCH(QString, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    QFETCH(QString, printed);

    if (waylandSession)
        qputenv("WAYLAND_DISPLAY", "wayland-tintora-test");
    if (portal != QStringList { u"none"_s }) {
        startFake(portal);
        if (QTest::currentTestFailed())
            return;
    }
    StandardErrorCapture errors;
    ModalAnswerer boxes;
    showForm();
    if (QTest::currentTestFailed())
        return;
    ColorPickPortal *client = this->portal();
    QTRY_VERIFY(client->support() != ColorPickPortal::Support::Asking);

    pressRight();
    if (way == u"screen") {
        QCOMPARE(QWidget::mouseGrabber(), form->Memo1);
        moveTo(QPoint(30, 30));
        releaseRight();
        if (fake)
            QCOMPARE(fake->calls(u"PickColor"_s), QStringList());
    } else {
        // Nothing is asked while the button is held, and the moves meanwhile read nothing: a
        // picker that came up now would take the release for the user's choice.
        QVERIFY(!QWidget::mouseGrabber());
        moveTo(QPoint(30, 30));
        QTest::qWait(50);
        QCOMPARE(fake->calls(u"PickColor"_s), QStringList());
        // One request, on the release; until it ends, moves do nothing.
        releaseRight();
        QTRY_COMPARE(fake->calls(u"PickColor"_s).size(), 1);
        QCOMPARE(fake->calls(u"PickColor"_s).constFirst().split(u' ').value(1), expectedParent());
        if (way == u"portal answering later")
            QVERIFY(client->requestOpen());
        moveTo(QPoint(35, 30));
        QTRY_VERIFY(!client->requestOpen());
    }
    // Nor does a move after the release.
    moveTo(QPoint(45, 30));
    QVERIFY(!QWidget::mouseGrabber());
    expectEditorState(*form, code, red, green, blue);
    QCOMPARE(pixels->cursorReads > 0, code == u"123456");
    QCOMPARE(boxes.boxes().size(), 0);
    if (fake && !waylandSession)
        QCOMPARE(fake->calls(), QStringList()); // not even asked for its version

    const QByteArray text = errors.text();
    if (printed.isEmpty())
        QVERIFY2(!text.contains("Tintora:"), text.constData());
    else
        QVERIFY2(text.contains(printed.toUtf8()), text.constData());
}

void tst_Portal::pressBeforeTheVersionWaitsForIt_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("code");

    // The portal's picker comes up once the portal has told its version.
    QTest::newRow("version 2, released") << "2" << false << "FF8000";
    QTest::newRow("version 2, still held") << "2" << true << "FF8000";
    // Without one, a press still held is the screen's; a click is over and did nothing.
    QTest::newRow("version 1, still held") << "1" << true << "123456";
    QTest::newRow("version 1, released") << "1" << false << "1F40C0";
}

void tst_Portal::pressBeforeTheVersionWaitsForIt()
{
    QFETCH(QString, version);
    QFETCH(bool, held);
    QFETCH(QString, code);

    startInWaylandSession({ u"--version"_s, version, u"--version-delay"_s, u"500"_s });
    if (QTest::currentTestFailed())
        return;
    ColorPickPortal *client = portal();
    QCOMPARE(client->support(), ColorPickPortal::Support::Asking);
    pressRight();
    QVERIFY(!QWidget::mouseGrabber());
    if (!held)
        releaseRight();
    QTRY_VERIFY(client->support() != ColorPickPortal::Support::Asking);
    if (held) {
        // The version alone starts no request while the button is down.
        QTest::qWait(50);
        QCOMPARE(fake->calls(u"PickColor"_s), QStringList());
        moveTo(QPoint(30, 30));
        releaseRight();
    }
    if (version == u"2") {
        QTRY_COMPARE(fake->calls(u"PickColor"_s).size(), 1);
        QTRY_VERIFY(!client->requestOpen());
    }
    moveTo(QPoint(35, 30));
    QVERIFY(!QWidget::mouseGrabber());
    QCOMPARE(form->color->text(), code);
    QCOMPARE(pixels->cursorReads > 0, code == u"123456");
}

void tst_Portal::refusedRequestLeavesTheScreenToTheNextPress()
{
    startInWaylandSession({ u"--answer"_s, u"error"_s });
    if (QTest::currentTestFailed())
        return;
    ColorPickPortal *client = portal();
    QTRY_COMPARE(client->support(), ColorPickPortal::Support::Available);
    StandardErrorCapture errors;
    pressRight();
    releaseRight();
    QTRY_COMPARE(client->support(), ColorPickPortal::Support::Unavailable);
    QVERIFY(errors.text().contains("Tintora: org.freedesktop.portal.Error.Failed"));
    QCOMPARE(form->color->text(), u"1F40C0"_s);

    pressRight();
    QCOMPARE(QWidget::mouseGrabber(), form->Memo1);
    moveTo(QPoint(30, 30));
    releaseRight();
    QVERIFY(!QWidget::mouseGrabber());
    expectEditorState(*form, u"123456"_s, 0x12, 0x34, 0x56);
    QCOMPARE(fake->calls(u"PickColor"_s).size(), 1);
}

void tst_Portal::secondPressWhileOpenStartsNothing()
{
    startInWaylandSession({ u"--answer"_s, u"never"_s });
    if (QTest::currentTestFailed())
        return;
    ColorPickPortal *client = portal();
    QTRY_COMPARE(client->support(), ColorPickPortal::Support::Available);
    StandardErrorCapture errors;
    for (int press = 0; press < 3; ++press) {
        pressRight();
        moveTo(QPoint(30, 30));
        releaseRight();
    }
    QTRY_COMPARE(fake->calls(u"PickColor"_s).size(), 1);
    QVERIFY(client->requestOpen());
    QTest::qWait(100);
    QCOMPARE(fake->calls(u"PickColor"_s).size(), 1);

    // A portal that goes away never answers: the request ends, and nothing changed.
    fake->stop();
    QTRY_VERIFY(!client->requestOpen());
    QVERIFY(errors.text().contains("Tintora: org.freedesktop.portal.Desktop left the bus"));
    expectEditorState(*form, u"1F40C0"_s, 31, 64, 192);
    QCOMPARE(pixels->cursorReads, 0);
}

void tst_Portal::colorDialogStaysAsItIs()
{
    startInWaylandSession({});
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(portal()->support(), ColorPickPortal::Support::Available);
    bool dialogShown = false;
    ModalAnswerer answerer([&](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        if (!dialog)
            return;
        dialogShown = true;
        dialog->setCurrentColor(QColor(18, 52, 86));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, inWindow(QPoint(30, 20)));
    QVERIFY(dialogShown);
    expectEditorState(*form, u"123456"_s, 18, 52, 86);
    QCOMPARE(fake->calls(u"PickColor"_s), QStringList());
}

QTEST_MAIN(tst_Portal)
#include "tst_portal.moc"
