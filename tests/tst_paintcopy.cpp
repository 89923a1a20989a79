// The controls that copy what they painted before: the same pixels as Qt's own controls
// painting everything anew, at every scale and through every change of their look.
#include "controls/CachedGroupBox.h"
#include "controls/LineEditPanelCopy.h"
#include "controls/TrackBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <array>

using namespace Qt::StringLiterals;

namespace {

// A group box of sliders, each with a field beside it, as the main window has; every edge
// on whole device pixels at the scales tested, 1.25 and 1.5 too.
struct Panel {
    template <typename Box, typename Slider>
    static Panel make(QWidget &window, int top, bool panelCopies)
    {
        Panel panel;
        panel.area = QRect(0, top, 248, Height);
        panel.box = new Box(u"Составляющие цвета"_s, &window);
        panel.box->setGeometry(8, top + 4, 232, 112);
        for (int row = 0; row < 3; ++row) {
            auto *slider = new Slider(panel.box);
            slider->setOrientation(Qt::Horizontal);
            slider->setGeometry(4, 28 + 28 * row, 168, 24);
            slider->setRange(0, 255);
            slider->setPageStep(2);
            slider->setTickPosition(QSlider::TicksBelow);
            slider->setTickInterval(5);
            panel.sliders[size_t(row)] = slider;
            auto *field = new QLineEdit(QString::number(row), panel.box);
            field->setGeometry(176, 28 + 28 * row, 32, 20);
            if (panelCopies)
                LineEditPanelCopy::keepFor(*field);
            panel.fields[size_t(row)] = field;
        }
        return panel;
    }

    static constexpr int Height = 120;
    QRect area;
    QGroupBox *box = nullptr;
    std::array<QSlider *, 3> sliders {};
    std::array<QLineEdit *, 3> fields {};
};

} // namespace

class tst_PaintCopy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void looksAsQtsOwnControls();
    void looksAsQtsOwnControlsOnScaledScreen_data();
    void looksAsQtsOwnControlsOnScaledScreen();

private:
    // What the screen shows of a panel, in device pixels.
    QImage shown(const Panel &panel) const;
    // Makes the same change to both panels, lets them repaint and compares what they show.
    void changeBoth(const std::function<void(Panel &)> &change);
    // The same with the keyboard's focus on one control, which one window gives one at a time.
    // Lets both panels repaint as the event loop would, and repaints the sliders twice.
    void settle();
    void compareFocused(const std::function<QWidget *(Panel &)> &focused,
        const std::function<void(Panel &)> &change);

    // Qt's controls beside ours, in one window, so that both have its state (active or not).
    std::unique_ptr<QWidget> window;
    Panel stock;
    Panel ours;
};

void tst_PaintCopy::initTestCase()
{
    // The style the program gets where the desktop names none.
    QApplication::setStyle(u"Fusion"_s);
    // A text cursor that blinks would show in one shot and not in the other.
    QApplication::setCursorFlashTime(0);
}

void tst_PaintCopy::init()
{
    window = std::make_unique<QWidget>();
    stock = Panel::make<QGroupBox, QSlider>(*window, 0, false);
    ours = Panel::make<CachedGroupBox, TrackBar>(*window, Panel::Height, true);
    window->resize(248, 2 * Panel::Height);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void tst_PaintCopy::cleanup()
{
    window.reset();
}

QImage tst_PaintCopy::shown(const Panel &panel) const
{
    const QImage image = window->screen()->grabWindow(window->winId()).toImage();
    const qreal ratio = window->devicePixelRatioF();
    return image.copy(QRect(panel.area.topLeft() * ratio, panel.area.size() * ratio));
}

void tst_PaintCopy::settle()
{
    // Fusion draws a slider's tick marks in the highlight's outline colour where it has just
    // drawn the groove's highlight for its pixmap cache (after any change of the slider's
    // look), and in the plain outline colour at every repaint after it: the look a pick shows
    // as it moves the sliders, and the one TrackBar always draws. A second repaint shows it.
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        for (Panel *panel : { &stock, &ours }) {
            for (QSlider *slider : panel->sliders)
                slider->repaint();
        }
    }
}

void tst_PaintCopy::changeBoth(const std::function<void(Panel &)> &change)
{
    change(stock);
    change(ours);
    settle();
    QTRY_COMPARE(shown(ours), shown(stock));
}

void tst_PaintCopy::compareFocused(
    const std::function<QWidget *(Panel &)> &focused, const std::function<void(Panel &)> &change)
{
    focused(stock)->setFocus(Qt::TabFocusReason);
    change(stock);
    settle();
    QTest::qWait(50);
    const QImage stockShown = shown(stock);
    focused(ours)->setFocus(Qt::TabFocusReason);
    change(ours);
    settle();
    QTRY_COMPARE(shown(ours), stockShown);
    focused(ours)->clearFocus();
}

void tst_PaintCopy::looksAsQtsOwnControls()
{
    changeBoth([](Panel &) {});
    // The sliders move under the group box's copy, one at a time and together, as a pick
    // moves them; the fields' text changes over it.
    const int positions[] = { 0, 128, 255, 37, 200, 1 };
    for (int position : positions) {
        changeBoth([position](Panel &panel) { panel.sliders[0]->setValue(position); });
        changeBoth([position](Panel &panel) {
            for (size_t row = 0; row < 3; ++row) {
                panel.sliders[row]->setValue(255 - position + int(row));
                panel.fields[row]->setText(QString::number(position));
            }
        });
        if (QTest::currentTestFailed())
            return;
    }
    // What their look is drawn from changes: the keyboard's focus (one of the two at a time),
    // the palette, the caption, the state.
    compareFocused([](Panel &panel) { return panel.sliders[1]; }, [](Panel &) {});
    compareFocused([](Panel &panel) { return panel.fields[1]; },
        [](Panel &panel) { panel.fields[1]->setText(u"77"_s); });
    compareFocused([](Panel &panel) { return panel.fields[1]; },
        [](Panel &panel) { panel.fields[1]->selectAll(); });
    changeBoth([](Panel &panel) { panel.sliders[2]->setValue(99); });
    changeBoth([](Panel &panel) {
        QPalette palette = panel.box->palette();
        palette.setColor(QPalette::WindowText, Qt::darkRed);
        panel.box->setPalette(palette);
    });
    changeBoth([](Panel &panel) { panel.sliders[2]->setValue(3); });
    changeBoth([](Panel &panel) { panel.box->setTitle(u"Другое"_s); });
    changeBoth([](Panel &panel) { panel.sliders[0]->setValue(60); });
    changeBoth([](Panel &panel) { panel.box->setEnabled(false); });
    changeBoth([](Panel &panel) { panel.sliders[0]->setValue(61); });
    // The window's background beneath the group box: another colour.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0x30, 0x30, 0x38));
    window->setPalette(palette);
    changeBoth([](Panel &panel) { panel.sliders[1]->setValue(7); });
}

void tst_PaintCopy::looksAsQtsOwnControlsOnScaledScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("2") << "2";
    QTest::newRow("1.25") << "1.25";
    QTest::newRow("1.5") << "1.5";
}

void tst_PaintCopy::looksAsQtsOwnControlsOnScaledScreen()
{
    QFETCH(QString, scale);
    // A scale applies from a program's start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_SCALE_FACTOR"_s, scale);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), { u"looksAsQtsOwnControls"_s });
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(120000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAll().constData());
}

QTEST_MAIN(tst_PaintCopy)
#include "tst_paintcopy.moc"
