// The window on a dark desktop: qt6ct's "darker" scheme with Fusion, on a real X server,
// read back from the screen.
#include "controls/ColorContrast.h"
#include "controls/LimitedEdit.h"
#include "editor/Unit1.h"
#include "tests/support/Windows.h"
#include "tests/support/XTools.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor DarkerWindow(0x22, 0x20, 0x20);
const QColor DarkerBase(0x3d, 0x3d, 0x3d);

// Where a widget draws its text, in the window's coordinates.
QRect textArea(const TForm1 &form, const QWidget *widget)
{
    QRect area = widget->rect();
    if (const auto *box = qobject_cast<const QGroupBox *>(widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        area = box->style()->subControlRect(
            QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    } else if (qobject_cast<const LimitedEdit *>(widget)) {
        area = area.adjusted(3, 3, -3, -3); // inside the frame
    }
    return QRect(widget->mapTo(&form, area.topLeft()), area.size());
}

} // namespace

class tst_PaletteX11 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void ourTextsReadOnTheScreen_data();
    void ourTextsReadOnTheScreen();

private:
    std::unique_ptr<Windows> windows;
    TForm1 *form = nullptr;
};

void tst_PaletteX11::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tintora"));
    // The scheme took: this is the dark desktop the issue describes.
    QCOMPARE(QApplication::palette().color(QPalette::Window), DarkerWindow);
    QCOMPARE(QApplication::palette().color(QPalette::Base), DarkerBase);
}

void tst_PaletteX11::init()
{
    windows = std::make_unique<Windows>();
    form = &windows->form1;
    QVERIFY(windows->showActive());
    // Three digits in each component field give their text more pixels to read.
    form->color->setText(QStringLiteral("FFFFFF"));
    QTest::qWait(100);
}

void tst_PaletteX11::cleanup()
{
    windows.reset();
    form = nullptr;
}

void tst_PaletteX11::ourTextsReadOnTheScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("background");

    QTest::newRow("web-цвет:") << "Label1" << DarkerWindow;
    QTest::newRow("group caption") << "GroupBox1" << DarkerWindow;
    QTest::newRow("Красный") << "Label2" << DarkerWindow;
    QTest::newRow("Зелёный") << "Label3" << DarkerWindow;
    QTest::newRow("Синий") << "Label4" << DarkerWindow;
    QTest::newRow("red field") << "REdit" << DarkerBase;
    QTest::newRow("green field") << "GEdit" << DarkerBase;
    QTest::newRow("blue field") << "BEdit" << DarkerBase;
}

void tst_PaletteX11::ourTextsReadOnTheScreen()
{
    QFETCH(QString, name);
    QFETCH(QColor, background);

    const QWidget *widget = form->findChild<QWidget *>(name);
    QVERIFY(widget);
    const QImage screen = form->screen()->grabWindow(form->winId()).toImage();
    const qreal ratio = screen.devicePixelRatio();
    const QRect logical = textArea(*form, widget);
    const QRect area(logical.topLeft() * ratio, logical.size() * ratio);
    QVERIFY(screen.rect().contains(area));

    // The background is what most of the area shows; the text's own colour is in the
    // pixels its glyphs cover whole, those that stand out most.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[screen.pixel(x, y)];
    }
    const QRgb shownBackground
        = std::max_element(counts.begin(), counts.end(), [](int a, int b) { return a < b; }).key();
    QCOMPARE(QColor(shownBackground), background);
    int readable = 0;
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = contrastRatio(QColor(it.key()), background);
        best = std::max(best, contrast);
        if (contrast >= ReadableContrast)
            readable += it.value();
    }
    // More than a stray pixel or two: whole strokes of the text.
    QVERIFY2(readable >= 10,
        qPrintable(u"%1 pixels at 4.5:1 or more; best %2:1"_s.arg(readable).arg(best)));
}

int main(int argc, char **argv)
{
    // The dark desktop: qt6ct with its "darker" colours and Fusion, configured in a folder
    // of the test's own, whatever desktop the caller has.
    QTemporaryDir config;
    if (!config.isValid() || !QDir(config.path()).mkpath(u"qt6ct"_s))
        return 1;
    QFile settings(config.filePath(u"qt6ct/qt6ct.conf"_s));
    if (!settings.open(QIODevice::WriteOnly))
        return 1;
    settings.write("[Appearance]\n"
                   "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                   "custom_palette=true\n"
                   "style=Fusion\n");
    settings.close();
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("QT_QPA_PLATFORMTHEME", "qt6ct");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_STYLE_OVERRIDE");

    QApplication application(argc, argv);
    tst_PaletteX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_palette_x11.moc"
