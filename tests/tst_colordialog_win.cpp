// Windows' own colour dialog behind the component, driven through its window as a user
// drives it, and the registry left as it was, on Qt's windows platform.
#include "controls/ColorDialog.h"
#include "controls/ModalCapture.h"
#include "controls/QtStartup.h"
#include "controls/SystemColors.h"
#include "tests/support/DesktopToolsWin.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <vector>

#include <windows.h>

#include <colordlg.h>

using namespace Qt::StringLiterals;

namespace {

void press(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
        reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
}

// The red, green and blue fields, as the user types into them.
void typeColor(HWND dialog, int red, int green, int blue)
{
    SetDlgItemInt(dialog, COLOR_RED, UINT(red), FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN, UINT(green), FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE, UINT(blue), FALSE);
}

ColorValue typedColor(HWND dialog)
{
    return RGB(GetDlgItemInt(dialog, COLOR_RED, nullptr, FALSE),
        GetDlgItemInt(dialog, COLOR_GREEN, nullptr, FALSE),
        GetDlgItemInt(dialog, COLOR_BLUE, nullptr, FALSE));
}

// What the screen shows in the middle of custom colour `index`: the dialog draws them in
// two rows of eight.
COLORREF shownCustomColor(HWND dialog, int index)
{
    UpdateWindow(dialog);
    const QRect cells = frameOf(GetDlgItem(dialog, COLOR_CUSTOM1));
    const int column = index % 8;
    const int row = index / 8;
    return screenPixel(cells.topLeft()
        + QPoint(column * cells.width() / 8 + cells.width() / 16,
            row * cells.height() / 2 + cells.height() / 4));
}

// Answers the colour dialog when it shows, from within its own message loop, once an
// opening; one that stays open too long is cancelled, and the test fails.
class DialogDriver : public QObject {
public:
    using Answer = std::function<void(HWND dialog)>;

    explicit DialogDriver(Answer answer)
        : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start(20);
    }

    int openings() const { return m_openings; }
    bool timedOut() const { return m_timedOut; }

private:
    void poll()
    {
        const HWND dialog = shownColorDialog();
        if (!dialog) {
            m_answered = nullptr;
            return;
        }
        if (dialog == m_answered) {
            if (m_open.elapsed() > 20000) {
                m_timedOut = true;
                press(dialog, IDCANCEL);
            }
            return;
        }
        m_answered = dialog;
        m_open.start();
        ++m_openings;
        m_answer(dialog);
    }

    Answer m_answer;
    QTimer m_timer;
    HWND m_answered = nullptr;
    QElapsedTimer m_open;
    int m_openings = 0;
    bool m_timedOut = false;
};

// A window shown and active, as the main window is when the preview is clicked.
bool showActive(QWidget &window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The preview's way of opening the dialog: on the left button's press.
class PressOpens : public QWidget {
public:
    explicit PressOpens(ColorDialog &dialog)
        : m_dialog(dialog)
    {
    }
    std::optional<bool> confirmed;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            confirmed = m_dialog.execute();
    }

private:
    ColorDialog &m_dialog;
};

void sendMouse(QPoint physical, DWORD flags)
{
    SetCursorPos(physical.x(), physical.y());
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

// What a press started and a modal window ends: a grab, and a dragged thumb.
class HeldByAPress : public QWidget, public ModalInterruptible {
public:
    using QWidget::QWidget;
    int interrupted = 0;
    void interruptedByModal() override { ++interrupted; }
};

// Changes where programs keep their settings, the Software keys of the user and of the
// machine, from now on. Wine keeps its own state beside them, written by every process it
// starts: under Software\Wine, HKLM\System and the volatile keys.
class SettingsWatch {
public:
    SettingsWatch()
    {
        for (const HKEY root : { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE })
            watchVendors(root, u"Software"_s);
    }
    ~SettingsWatch()
    {
        for (const Watched &each : m_watched) {
            RegCloseKey(each.key);
            CloseHandle(each.changed);
        }
    }
    SettingsWatch(const SettingsWatch &) = delete;
    SettingsWatch &operator=(const SettingsWatch &) = delete;

    bool watching() const { return m_watching && !m_watched.empty(); }
    // The keys under which something changed.
    QStringList changed() const
    {
        QStringList names;
        for (const Watched &each : m_watched) {
            if (WaitForSingleObject(each.changed, 0) == WAIT_OBJECT_0)
                names << each.name;
        }
        return names;
    }

private:
    struct Watched {
        QString name;
        HKEY key;
        HANDLE changed;
    };

    // The vendors' keys below `path` (itself for new vendors), and on 64-bit Windows those of
    // the 32-bit programs.
    void watchVendors(HKEY root, const QString &path)
    {
        const HKEY key = watch(root, path, false);
        if (!key)
            return;
        wchar_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD length = 256;
            if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                != ERROR_SUCCESS)
                break;
            const QString vendor = QString::fromWCharArray(name, int(length));
            if (vendor == u"Wine")
                continue;
            if (vendor == u"Wow6432Node")
                watchVendors(root, path + u'\\' + vendor);
            else
                watch(root, path + u'\\' + vendor, true);
        }
    }

    HKEY watch(HKEY root, const QString &path, bool below)
    {
        HKEY key = nullptr;
        const HANDLE changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const DWORD filter = REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET;
        if (RegOpenKeyExW(root, reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                KEY_NOTIFY | KEY_ENUMERATE_SUB_KEYS, &key)
                != ERROR_SUCCESS
            || RegNotifyChangeKeyValue(key, below, filter, changed, TRUE) != ERROR_SUCCESS) {
            m_watching = false;
            if (key)
                RegCloseKey(key);
            CloseHandle(changed);
            return nullptr;
        }
        const QString rootName = root == HKEY_CURRENT_USER ? u"HKCU"_s : u"HKLM"_s;
        m_watched.push_back({ rootName + u'\\' + path, key, changed });
        return key;
    }

    std::vector<Watched> m_watched;
    bool m_watching = true;
};

} // namespace

class tst_ColorDialogWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void okTakesTheColourSet_data();
    void okTakesTheColourSet();
    void cancelLeavesTheComponent();
    void opensOnTheResolvedColour_data();
    void opensOnTheResolvedColour();
    void basicButExpandable();
    void customColoursHandedOverAndTakenBackOnOk();
    void placedOnTheActiveWindowsMonitor_data();
    void placedOnTheActiveWindowsMonitor();
    void openedByAPressOnAWindow();
    void whatAPressStartedEnds();
    void defaultSettingsReachNowhere();
    // Last: nothing the suite did wrote to the registry.
    void registryLeftUntouched();

private:
    std::unique_ptr<SettingsWatch> m_settings;
    std::unique_ptr<QWidget> m_window;
};

void tst_ColorDialogWin::initTestCase()
{
    QCoreApplication::setApplicationName(u"Tintora"_s);
    QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
    // As the program does at start-up.
    keepQtSettingsOffDisk();
    m_settings = std::make_unique<SettingsWatch>();
    QVERIFY(m_settings->watching());
}

void tst_ColorDialogWin::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->setGeometry(200, 150, 300, 200);
    QVERIFY(showActive(*m_window));
}

void tst_ColorDialogWin::cleanup()
{
    m_window.reset();
}

void tst_ColorDialogWin::okTakesTheColourSet_data()
{
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("green");
    QTest::addColumn<int>("blue");
    QTest::newRow("123456") << 18 << 52 << 86;
    QTest::newRow("FF8000") << 255 << 128 << 0;
    QTest::newRow("black") << 0 << 0 << 0;
}

void tst_ColorDialogWin::okTakesTheColourSet()
{
    QFETCH(int, red);
    QFETCH(int, green);
    QFETCH(int, blue);
    ColorDialog component;
    component.setColor(RGB(1, 2, 3));
    const DialogDriver driver([&](HWND dialog) {
        typeColor(dialog, red, green, blue);
        press(dialog, IDOK);
    });
    QVERIFY(component.execute());
    QCOMPARE(driver.openings(), 1);
    QVERIFY(!driver.timedOut());
    QCOMPARE(component.color(), ColorValue(RGB(red, green, blue)));
}

void tst_ColorDialogWin::cancelLeavesTheComponent()
{
    ColorDialog component;
    component.setColor(RGB(1, 2, 3));
    component.setCustomColor(2, RGB(7, 8, 9));
    const DialogDriver driver([](HWND dialog) {
        typeColor(dialog, 200, 100, 50);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(COLOR_ADD, BN_CLICKED),
            reinterpret_cast<LPARAM>(GetDlgItem(dialog, COLOR_ADD)));
        press(dialog, IDCANCEL);
    });
    QVERIFY(!component.execute());
    QCOMPARE(driver.openings(), 1);
    QVERIFY(!driver.timedOut());
    QCOMPARE(component.color(), ColorValue(RGB(1, 2, 3)));
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index) {
        QCOMPARE(component.customColor(index),
            index == 2 ? ColorValue(RGB(7, 8, 9)) : ColorDialog::UnsetCustomColor);
    }
}

void tst_ColorDialogWin::opensOnTheResolvedColour_data()
{
    QTest::addColumn<ColorValue>("color");
    QTest::addColumn<ColorValue>("shown");
    QTest::newRow("plain") << ColorValue(RGB(18, 52, 86)) << ColorValue(RGB(18, 52, 86));
    QTest::newRow("system: window")
        << ColorValue(0x80000000u | COLOR_WINDOW) << ColorValue(GetSysColor(COLOR_WINDOW));
    QTest::newRow("system: highlight")
        << ColorValue(0x80000000u | COLOR_HIGHLIGHT) << ColorValue(GetSysColor(COLOR_HIGHLIGHT));
    // A pixel that could not be read: system colour 255, which Windows gives as black.
    QTest::newRow("invalid") << InvalidColor << ColorValue(GetSysColor(255));
}

void tst_ColorDialogWin::opensOnTheResolvedColour()
{
    QFETCH(ColorValue, color);
    QFETCH(ColorValue, shown);
    ColorDialog component;
    component.setColor(color);
    ColorValue typed = 0;
    const DialogDriver driver([&](HWND dialog) {
        typed = typedColor(dialog);
        press(dialog, IDCANCEL);
    });
    QVERIFY(!component.execute());
    QCOMPARE(driver.openings(), 1);
    QCOMPARE(typed, shown);
    QCOMPARE(component.color(), color);
}

void tst_ColorDialogWin::basicButExpandable()
{
    ColorDialog component;
    QRect basic;
    QRect expanded;
    bool canExpand = false;
    const DialogDriver driver([&](HWND dialog) {
        basic = frameOf(dialog);
        const HWND expand = GetDlgItem(dialog, COLOR_MIX);
        canExpand = IsWindowVisible(expand) && IsWindowEnabled(expand);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(COLOR_MIX, BN_CLICKED),
            reinterpret_cast<LPARAM>(expand));
        expanded = frameOf(dialog);
        press(dialog, IDCANCEL);
    });
    QVERIFY(!component.execute());
    QCOMPARE(driver.openings(), 1);
    QVERIFY(canExpand);
    // The right half, where custom colours are defined, comes with the button.
    QVERIFY2(expanded.width() > basic.width() * 3 / 2,
        qPrintable(u"%1 -> %2"_s.arg(basic.width()).arg(expanded.width())));
    QCOMPARE(expanded.topLeft(), basic.topLeft());
}

void tst_ColorDialogWin::customColoursHandedOverAndTakenBackOnOk()
{
    ColorDialog component;
    component.setCustomColor(0, RGB(10, 200, 30));
    component.setCustomColor(9, RGB(200, 10, 30));
    ColorDialog::CustomColors before;
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index)
        before.at(std::size_t(index)) = component.customColor(index);

    // Shown as handed over; one added in the dialog and confirmed.
    QList<COLORREF> shown;
    const auto added = ColorValue(RGB(4, 5, 6));
    {
        const DialogDriver driver([&](HWND dialog) {
            for (const int index : { 0, 9, 1 })
                shown << shownCustomColor(dialog, index);
            typeColor(dialog, 4, 5, 6);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(COLOR_ADD, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, COLOR_ADD)));
            press(dialog, IDOK);
        });
        QVERIFY(component.execute());
        QCOMPARE(driver.openings(), 1);
    }
    QCOMPARE(shown.mid(0, 2), QList<COLORREF>({ RGB(10, 200, 30), RGB(200, 10, 30) }));
    // One never set is handed over as all bits set (it comes back so below), which Wine's
    // dialog paints black, its brush of an invalid colour; Windows' painting of it is not
    // checked here.
    if (underWine())
        QCOMPARE(shown.at(2), COLORREF(RGB(0, 0, 0)));
    // The one slot the dialog filled changed; every other, the never set ones too, is as it
    // was handed over.
    int changed = -1;
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index) {
        if (component.customColor(index) == before.at(std::size_t(index)))
            continue;
        QCOMPARE(changed, -1);
        changed = index;
        QCOMPARE(component.customColor(index), added);
    }
    QVERIFY(changed >= 0);

    // The next opening shows it.
    COLORREF shownNext = 0;
    const DialogDriver driver([&](HWND dialog) {
        shownNext = shownCustomColor(dialog, changed);
        press(dialog, IDCANCEL);
    });
    QVERIFY(!component.execute());
    QCOMPARE(shownNext, COLORREF(added));
}

void tst_ColorDialogWin::placedOnTheActiveWindowsMonitor_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("over the active window") << true;
    QTest::newRow("no window active") << false;
}

void tst_ColorDialogWin::placedOnTheActiveWindowsMonitor()
{
    QFETCH(bool, active);
    QWidget other;
    other.setGeometry(600, 400, 200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(showActive(*m_window));
    if (!active) {
        m_window->hide();
        other.hide();
        QTRY_VERIFY(!QApplication::activeWindow());
    }
    const HWND owner = active ? handleOf(*m_window) : nullptr;

    ColorDialog component;
    QRect frame;
    HWND ownedBy = nullptr;
    bool ownerEnabled = true;
    bool otherEnabled = true;
    const DialogDriver driver([&](HWND dialog) {
        frame = frameOf(dialog);
        ownedBy = GetWindow(dialog, GW_OWNER);
        ownerEnabled = owner && IsWindowEnabled(owner);
        otherEnabled = IsWindowEnabled(handleOf(other));
        press(dialog, IDCANCEL);
    });
    QVERIFY(!component.execute());
    QCOMPARE(driver.openings(), 1);

    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    QVERIFY(GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY), &monitor));
    const RECT &work = monitor.rcWork;
    const QRect free(work.left, work.top, work.right - work.left, work.bottom - work.top);
    QCOMPARE(frame.topLeft(), ColorDialog::placeOnMonitor(free, frame.size()));
    QCOMPARE(frame.left() - free.left(), free.right() - frame.right());

    QCOMPARE(ownedBy, owner);
    if (active) {
        // Modal to every window of the application while it is up, and not after.
        QVERIFY(!ownerEnabled);
        QVERIFY(!otherEnabled);
        QVERIFY(IsWindowEnabled(owner));
        QVERIFY(IsWindowEnabled(handleOf(other)));
    }
}

void tst_ColorDialogWin::openedByAPressOnAWindow()
{
    ColorDialog component;
    QWidget window;
    auto *preview = new PressOpens(component);
    preview->setMinimumSize(120, 80);
    auto *button = new QPushButton(u"Copy"_s);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(preview);
    layout->addWidget(button);
    window.move(250, 200);
    QVERIFY(showActive(window));
    int clicks = 0;
    connect(button, &QPushButton::clicked, this, [&] { ++clicks; });

    // The button goes up over the dialog, which holds the mouse from then on.
    const DialogDriver driver([](HWND dialog) {
        sendMouse(frameOf(dialog).center(), MOUSEEVENTF_LEFTUP);
        QTest::qWait(200);
        typeColor(dialog, 18, 52, 86);
        press(dialog, IDOK);
    });
    const QPoint inPreview = clientOrigin(*preview) + QPoint(20, 20);
    sendMouse(inPreview, MOUSEEVENTF_LEFTDOWN);
    QTRY_VERIFY(preview->confirmed.has_value());
    QVERIFY(*preview->confirmed);
    QCOMPARE(component.color(), ColorValue(RGB(18, 52, 86)));

    // No button is left held, nor any grab: the next click lands where it is made.
    QTRY_COMPARE(QGuiApplication::mouseButtons(), Qt::NoButton);
    QVERIFY(!QWidget::mouseGrabber());
    const QPoint onButton = clientOrigin(*button) + QPoint(5, 5);
    sendMouse(onButton, MOUSEEVENTF_LEFTDOWN);
    sendMouse(onButton, MOUSEEVENTF_LEFTUP);
    QTRY_COMPARE(clicks, 1);
    QCOMPARE(driver.openings(), 1);
}

void tst_ColorDialogWin::whatAPressStartedEnds()
{
    // As sampling holds them: the preview grabs the mouse and the keyboard.
    auto *held = new HeldByAPress(m_window.get());
    held->setGeometry(10, 10, 50, 50);
    held->show();
    held->grabMouse();
    held->grabKeyboard();
    QCOMPARE(QWidget::mouseGrabber(), held);

    ColorDialog component;
    QWidget *mouseGrabber = held;
    QWidget *keyboardGrabber = held;
    int interrupted = 0;
    const DialogDriver driver([&](HWND dialog) {
        mouseGrabber = QWidget::mouseGrabber();
        keyboardGrabber = QWidget::keyboardGrabber();
        interrupted = held->interrupted;
        press(dialog, IDCANCEL);
    });
    QVERIFY(!component.execute());
    QCOMPARE(driver.openings(), 1);
    QCOMPARE(mouseGrabber, nullptr);
    QCOMPARE(keyboardGrabber, nullptr);
    QCOMPARE(interrupted, 1);
}

void tst_ColorDialogWin::defaultSettingsReachNowhere()
{
    // Settings made in the default format are files that cannot be, not the registry.
    QSettings settings;
    QCOMPARE(settings.format(), QSettings::IniFormat);
    settings.setValue(u"probe"_s, 1);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::AccessError);
    QVERIFY(!QFileInfo::exists(settings.fileName()));
    // Inside the program's own file.
    QVERIFY2(settings.fileName().startsWith(QCoreApplication::applicationFilePath() + u'/'),
        qPrintable(settings.fileName()));
}

void tst_ColorDialogWin::registryLeftUntouched()
{
    QCOMPARE(m_settings->changed(), QStringList());
    // Where Qt's colour dialog would keep its custom colours.
    HKEY qtProject = nullptr;
    QCOMPARE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\QtProject", 0, KEY_READ, &qtProject),
        LONG(ERROR_FILE_NOT_FOUND));
}

QTEST_MAIN(tst_ColorDialogWin)
#include "tst_colordialog_win.moc"
