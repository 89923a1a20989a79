// Sampling the real screen under X: a right-drag from the preview with real pointer events.
#include "controls/ColorSwatch.h"
#include "controls/LimitedEdit.h"
#include "controls/PixelSource.h"
#include "controls/TrackBar.h"
#include "editor/Unit1.h"
#include "tests/support/Windows.h"
#include "tests/support/XTools.h"

#include <QCursor>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A window of our own showing one colour.
class SolidWindow : public QWidget {
public:
    explicit SolidWindow(const QColor &color)
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        setColor(color);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// A window whose every physical pixel has a colour of its own: red counts the column,
// green the row.
class PatternWindow : public QWidget {
public:
    PatternWindow()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
    }
    static QRgb at(int column, int row) { return qRgb(column & 0xFF, row & 0xFF, 0x5A); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        QImage pattern(qCeil(width() * ratio), qCeil(height() * ratio), QImage::Format_RGB32);
        for (int row = 0; row < pattern.height(); ++row) {
            for (int column = 0; column < pattern.width(); ++column)
                pattern.setPixel(column, row, at(column, row));
        }
        pattern.setDevicePixelRatio(ratio);
        QPainter(this).drawImage(QPointF(0, 0), pattern);
    }
};

// The colour the screen shows at a point of a window of ours, as Qt grabs the window.
QColor shownAt(const QWidget &window, QPoint physical)
{
    const QImage image = window.screen()->grabWindow(window.winId()).toImage();
    return image.valid(physical) ? image.pixelColor(physical) : QColor();
}

} // namespace

class tst_PickingX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rightDragOverOwnWindow_data();
    void rightDragOverOwnWindow();
    void physicalPixelUnderPointer();
    void physicalPixelOnScaledScreen_data();
    void physicalPixelOnScaledScreen();

private:
    void pressRightOnPreview();

    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
};

void tst_PickingX11::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_PickingX11::init()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    QVERIFY(windows->showActive());
}

void tst_PickingX11::cleanup()
{
    xdotool({ u"mouseup"_s, u"3"_s });
    windows.reset();
    form = nullptr;
}

void tst_PickingX11::pressRightOnPreview()
{
    const QPoint centre = form->Memo1->mapToGlobal(form->Memo1->rect().center());
    QCursor::setPos(centre);
    QTRY_COMPARE_WITH_TIMEOUT(QCursor::pos(), centre, 5000);
    QVERIFY(xdotool({ u"mousedown"_s, u"3"_s }));
    QTRY_COMPARE_WITH_TIMEOUT(QWidget::mouseGrabber(), form->Memo1, 5000);
}

void tst_PickingX11::rightDragOverOwnWindow_data()
{
    QTest::addColumn<QList<QColor>>("colors");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");

    QTest::newRow("pure red") << QList<QColor> { QColor(255, 0, 0) } << "FF0000" << 255 << 0 << 0;
    QTest::newRow("red, then 123456")
        << QList<QColor> { QColor(255, 0, 0), QColor(0x12, 0x34, 0x56) } << "123456" << 0x12 << 0x34
        << 0x56;
}

void tst_PickingX11::rightDragOverOwnWindow()
{
    QFETCH(QList<QColor>, colors);
    QFETCH(QString, code);
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);

    SolidWindow solid(colors.constFirst());
    solid.setGeometry(60, 60, 200, 150);
    solid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&solid));
    // Above and left of the pointer's path, where the magnifier never comes.
    const QPoint probe(20, 20);
    QTRY_COMPARE(shownAt(solid, probe), colors.constFirst());

    pressRightOnPreview();
    if (QTest::currentTestFailed())
        return;
    // Across the screen, well outside the main window, with the button held.
    QPoint over(120, 100);
    for (const QColor &color : colors) {
        solid.setColor(color);
        QTRY_COMPARE(shownAt(solid, probe), color);
        over += QPoint(7, 3);
        QVERIFY(movePointerTo(over));
        const ColorValue value = RGB(color.red(), color.green(), color.blue());
        QTRY_COMPARE(form->Memo1->color(), value);
        QCOMPARE(form->color->text(), color.name(QColor::HexRgb).mid(1).toUpper());
    }
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
    QTRY_VERIFY(!QWidget::mouseGrabber());

    QCOMPARE(form->color->text(), code);
    QCOMPARE(form->RBar->position(), red);
    QCOMPARE(form->GBar->position(), green);
    QCOMPARE(form->BBar->position(), blue);
    QCOMPARE(form->REdit->text(), QString::number(red));

    // Released: the pointer moves on over another colour and nothing follows.
    solid.setColor(QColor(0, 0, 255));
    QTRY_COMPARE(shownAt(solid, probe), QColor(0, 0, 255));
    QVERIFY(movePointerTo(over + QPoint(10, 10)));
    QTest::qWait(100);
    QCOMPARE(form->color->text(), code);
}

void tst_PickingX11::physicalPixelUnderPointer()
{
    PatternWindow pattern;
    pattern.setGeometry(40, 40, 120, 90);
    pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pattern));
    QTRY_COMPARE(shownAt(pattern, QPoint(7, 5)).rgb(), PatternWindow::at(7, 5));
    const QRect placed = serverGeometry(windowId(pattern), false);
    QVERIFY(placed.isValid());
    const QPoint origin = placed.topLeft();

    pressRightOnPreview();
    if (QTest::currentTestFailed())
        return;
    // Neighbouring physical pixels, so that on a scaled screen two of them share one
    // device-independent point and a third sits between two points.
    const QPoint spots[] = { QPoint(10, 10), QPoint(11, 10), QPoint(12, 10), QPoint(12, 11),
        QPoint(12, 13), QPoint(101, 77), QPoint(100, 76) };
    for (QPoint spot : spots) {
        QVERIFY(movePointerTo(origin + spot));
        const QRgb expected = PatternWindow::at(spot.x(), spot.y());
        QTRY_COMPARE(form->color->text(), QColor(expected).name(QColor::HexRgb).mid(1).toUpper());
    }
    QVERIFY(xdotool({ u"mouseup"_s, u"3"_s }));
}

void tst_PickingX11::physicalPixelOnScaledScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("2") << "2";
    QTest::newRow("1.5") << "1.5";
    QTest::newRow("1.25") << "1.25";
}

void tst_PickingX11::physicalPixelOnScaledScreen()
{
    QFETCH(QString, scale);
    // The scale applies from the start of a program: the test above in a process of its
    // own, on the same display.
    form->hide();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_SCALE_FACTOR"_s, scale);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { u"physicalPixelUnderPointer"_s });
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAll().constData());
}

QTEST_MAIN(tst_PickingX11)
#include "tst_picking_x11.moc"
