// The real program on Windows' own platform, in its portable folder, driven as a user drives
// it (SendInput) and read from outside: what the clipboard gets from its fields, what the
// screen shows, what it leaves in base.txt. Also how Windows starts it (minimised, maximised)
// and ends it (the session's end), and two copies on one colour base.
#include "tests/support/PatternWindow.h"
#include "tests/support/ProgramWin.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <windows.h>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString Folder = QStringLiteral(TINTORA_PROGRAM_FOLDER);
const QString Title = u"Tintora 1.6"_s;

QString executable()
{
    return Folder + u"/tintora.exe"_s;
}

QString basePath()
{
    return Folder + u"/base.txt"_s;
}

QByteArray readBase()
{
    QFile file(basePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeBase(const QByteArray &bytes)
{
    SetFileAttributesW(
        QDir::toNativeSeparators(basePath()).toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
    QFile file(basePath());
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void removeBase()
{
    SetFileAttributesW(
        QDir::toNativeSeparators(basePath()).toStdWString().c_str(), FILE_ATTRIBUTE_NORMAL);
    QFile::remove(basePath());
}

QString code(QRgb rgb)
{
    return QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, u'0').toUpper();
}

// The part of `window` that the screen shows in `rgb`, bounded; empty where none does.
QRect areaOf(HWND window, QRgb rgb)
{
    RECT frame;
    if (!GetWindowRect(window, &frame))
        return {};
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
    QRect area;
    const auto *pixels = static_cast<const quint32 *>(bits);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if ((pixels[y * width + x] & 0xFFFFFF) == (rgb & 0xFFFFFF))
                area |= QRect(frame.left + x, frame.top + y, 1, 1);
        }
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return area;
}

// What the focused edit holds, all of it selected and copied with Ctrl+C: typing leaves
// nothing selected, and Ctrl+C copies only the selection.
QString copied()
{
    // Emptied first, so that an old text cannot pass for the copy.
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
    pressKey('A', { VK_CONTROL });
    pressKey('C', { VK_CONTROL });
    QString text;
    (void)QTest::qWaitFor([&] { return !(text = clipboardText()).isEmpty(); }, 10000);
    return text;
}

BOOL CALLBACK collectProgramWindow(HWND window, LPARAM windows)
{
    wchar_t title[64];
    const int length = GetWindowTextW(window, title, 64);
    if (QString::fromWCharArray(title, qMax(length, 0)) == Title)
        reinterpret_cast<QList<HWND> *>(windows)->append(window);
    return TRUE;
}

// Ends every copy of the program still running, however it was started: one left behind
// after a failure would take the next case's keys, and keep the suite's output open, so
// that CTest waited for it.
void endStrayPrograms()
{
    QList<HWND> windows;
    EnumWindows(&collectProgramWindow, reinterpret_cast<LPARAM>(&windows));
    for (const HWND window : windows) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        if (const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, DWORD(ProgramPatience));
            CloseHandle(process);
        }
    }
}

// Waits until the main window is shown and takes the keys.
bool shownInFront(HWND main)
{
    return main && QTest::qWaitFor([&] { return IsWindowVisible(main); }, ProgramPatience)
        && bringToFront(main);
}

QPoint cursorPosition()
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    return QPoint(cursor.x, cursor.y);
}

// Waits until the program holds the mouse capture, as it does from its handling of a right
// press on the preview: the system gives each move to a window as it comes, so moves sent
// before would go to the window beneath the pointer.
bool captureTaken(HWND main)
{
    return QTest::qWaitFor(
        [&] {
            GUITHREADINFO info = {};
            info.cbSize = sizeof info;
            return GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)
                && info.hwndCapture == main;
        },
        10000);
}

void pressTimes(WORD key, int times, std::initializer_list<WORD> modifiers = {})
{
    for (int i = 0; i < times; ++i)
        pressKey(key, modifiers);
}

// Sends the session's end question from another thread, as Windows asks each program in turn;
// the answer comes when the program has handled it.
class SessionEndQuestion {
public:
    explicit SessionEndQuestion(HWND window)
        : m_thread([this, window] {
            DWORD_PTR answer = 0;
            const bool sent = SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF,
                SMTO_NORMAL, DWORD(ProgramPatience), &answer);
            m_answer = sent ? int(answer != 0) : -1;
        })
    {
    }
    ~SessionEndQuestion() { (void)answer(); }
    // 1: the session may end, 0: the program keeps it, -1: no answer.
    int answer()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_answer;
    }

private:
    std::atomic<int> m_answer = -1;
    std::thread m_thread;
};

} // namespace

class tst_ProgramWin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void typedCodeMovesSlidersAndFields();
    void rightDragTakesTheExactPixel();
    void nudgeMovesOnePhysicalPixel();
    void leftClickOpensTheColourDialog();
    void startedMinimisedLoadsAtTheFirstRestore_data();
    void startedMinimisedLoadsAtTheFirstRestore();
    void startedMaximised_data();
    void startedMaximised();
    void sessionEndSavesAsClosing();
    void twoCopiesKeepEachOthersChanges();

private:
    // Starts the program and brings its main window to the front.
    HWND start(Program &program);
    // The preview on the screen, found by the colour it shows: a code of its own is typed.
    QRect preview(HWND main, const QString &typed, QRgb shown);
    // Shows the pattern over the left third of the screen, where the main window is not.
    bool showPattern();

    std::unique_ptr<PatternWindow> m_pattern;
};

void tst_ProgramWin::init()
{
    writeBase("");
}

void tst_ProgramWin::cleanup()
{
    endStrayPrograms();
    m_pattern.reset();
    removeBase();
    QFile::remove(basePath() + u".lock"_s);
}

HWND tst_ProgramWin::start(Program &program)
{
    if (!program.started())
        return nullptr;
    // The window is made before it is shown, and found as soon as it is made: keys sent to
    // it before it is shown and active are lost.
    const HWND main = program.window(Title);
    return shownInFront(main) ? main : nullptr;
}

QRect tst_ProgramWin::preview(HWND main, const QString &typed, QRgb shown)
{
    typeText(typed);
    QRect area;
    (void)QTest::qWaitFor([&] { return (area = areaOf(main, shown)).width() > 20; }, 10000);
    return area;
}

// The code field takes the keys, upper-cased, and the sliders and fields follow; a slider and
// a field moved in turn bring the code along.
void tst_ProgramWin::typedCodeMovesSlidersAndFields()
{
    Program program(executable());
    const HWND main = start(program);
    QVERIFY(main);
    const QRect shown = preview(main, u"ff8000"_s, 0xFF8000);
    QVERIFY2(shown.width() > 50 && shown.height() > 20, "the preview shows the code's colour");
    QCOMPARE(copied(), u"FF8000"_s);

    pressTimes(VK_TAB, 5); // the buttons, the preview, the red slider: the red field, selected
    QCOMPARE(copied(), u"255"_s);
    pressTimes(VK_TAB, 2);
    QCOMPARE(copied(), u"128"_s);
    pressTimes(VK_TAB, 2);
    QCOMPARE(copied(), u"0"_s);

    // The blue slider one step right, the blue field follows, then the code.
    pressKey(VK_TAB, { VK_SHIFT });
    pressKey(VK_RIGHT);
    pressKey(VK_TAB);
    QCOMPARE(copied(), u"1"_s);
    // A typed field value: the red field to 16.
    pressTimes(VK_TAB, 4, { VK_SHIFT });
    typeText(u"16"_s);
    QVERIFY(QTest::qWaitFor([&] { return !areaOf(main, 0x108001).isEmpty(); }, 10000));

    // Ctrl+D adds the code to the colour base, F2 ends the program, which saves it.
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(program.finished());
    QCOMPARE(program.exitCode(), 0u);
    QCOMPARE(readBase(), QByteArray("108001\r\n"));
}

bool tst_ProgramWin::showPattern()
{
    m_pattern = std::make_unique<PatternWindow>();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    m_pattern->setGeometry(0, 0, screen.width() / 3, screen.height());
    m_pattern->show();
    return QTest::qWaitForWindowExposed(m_pattern.get());
}

// The preview shows, and the code takes, the very pixel under the pointer.
void tst_ProgramWin::rightDragTakesTheExactPixel()
{
    QVERIFY(showPattern());
    Program program(executable());
    const HWND main = start(program);
    QVERIFY(main);
    const QRect shown = preview(main, u"13579b"_s, 0x13579B);
    // The preview is 111 by 45 pixels at 96 dots per inch, scaled with the screen.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    QVERIFY2(qAbs(shown.width() - 111 * dpi / 96) <= 1,
        qPrintable(u"%1 wide at %2 dpi"_s.arg(shown.width()).arg(dpi)));
    const QPoint middle = shown.center();

    moveMouse(middle);
    mouseButton(true, true);
    QVERIFY(captureTaken(main));
    // Neighbouring pixels, then ones far apart.
    const QPoint spots[]
        = { { 100, 100 }, { 101, 100 }, { 102, 100 }, { 102, 101 }, { 250, 333 }, { 17, 700 } };
    for (const QPoint spot : spots) {
        moveMouse(spot);
        QTRY_COMPARE_WITH_TIMEOUT(cursorPosition(), spot, 10000);
        const QRgb expected = PatternWindow::at(spot);
        QVERIFY2(
            QTest::qWaitFor([&] { return screenPixel(middle) == (expected & 0xFFFFFF); }, 10000),
            qPrintable(u"the preview shows %1, not %2 for %3, %4"_s.arg(code(screenPixel(middle)))
                           .arg(code(expected))
                           .arg(spot.x())
                           .arg(spot.y())));
    }
    mouseButton(true, false);

    // Released: the code stays, and it is the one the colour base gets.
    moveMouse({ 30, 30 });
    bringToFront(main);
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(program.finished());
    QCOMPARE(readBase(), (code(PatternWindow::at(QPoint(17, 700))) + u"\r\n"_s).toLatin1());
}

// While sampling, the arrow keys move the pointer by one physical pixel, ten with Shift.
void tst_ProgramWin::nudgeMovesOnePhysicalPixel()
{
    QVERIFY(showPattern());
    Program program(executable());
    const HWND main = start(program);
    QVERIFY(main);
    const QRect shown = preview(main, u"13579b"_s, 0x13579B);
    QVERIFY(!shown.isEmpty());
    const QPoint middle = shown.center();
    moveMouse(middle);
    mouseButton(true, true);
    QVERIFY(captureTaken(main));
    const QPoint start(200, 300);
    moveMouse(start);
    QVERIFY(QTest::qWaitFor(
        [&] { return screenPixel(middle) == (PatternWindow::at(start) & 0xFFFFFF); }, 10000));

    const struct {
        WORD key;
        bool shift;
        QPoint at;
    } nudges[]
        = { { VK_RIGHT, false, start + QPoint(1, 0) }, { VK_RIGHT, false, start + QPoint(2, 0) },
              { VK_DOWN, false, start + QPoint(2, 1) }, { VK_LEFT, true, start + QPoint(-8, 1) } };
    for (const auto &nudge : nudges) {
        if (nudge.shift)
            pressKey(nudge.key, { VK_SHIFT });
        else
            pressKey(nudge.key);
        QVERIFY(QTest::qWaitFor(
            [&] {
                POINT cursor;
                return GetCursorPos(&cursor) && QPoint(cursor.x, cursor.y) == nudge.at;
            },
            10000));
        QVERIFY(QTest::qWaitFor(
            [&] { return screenPixel(middle) == (PatternWindow::at(nudge.at) & 0xFFFFFF); },
            10000));
    }
    mouseButton(true, false);
    bringToFront(main);
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(program.finished());
    QCOMPARE(readBase(), (code(PatternWindow::at(start + QPoint(-8, 1))) + u"\r\n"_s).toLatin1());
}

// Whichever dialog the platform gives, one opens over the main window and Esc closes it
// without changing the colour.
void tst_ProgramWin::leftClickOpensTheColourDialog()
{
    Program program(executable());
    const HWND main = start(program);
    QVERIFY(main);
    const QRect shown = preview(main, u"2e8b57"_s, 0x2E8B57);
    QVERIFY(!shown.isEmpty());
    moveMouse(shown.center());
    mouseButton(false, true);
    mouseButton(false, false);

    HWND dialog = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            dialog = GetForegroundWindow();
            DWORD process = 0;
            GetWindowThreadProcessId(dialog, &process);
            return dialog != main && process == program.processId() && IsWindowVisible(dialog)
                && GetWindow(dialog, GW_OWNER) == main;
        },
        ProgramPatience));
    QVERIFY(!IsWindowEnabled(main)); // modal
    pressKey(VK_ESCAPE);
    QVERIFY(QTest::qWaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 10000));
    QVERIFY(IsWindowEnabled(main));
    QVERIFY(bringToFront(main));
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(program.finished());
    QCOMPARE(readBase(), QByteArray("2E8B57\r\n"));
}

void tst_ProgramWin::startedMinimisedLoadsAtTheFirstRestore_data()
{
    QTest::addColumn<bool>("throughStart");
    QTest::newRow("start /min") << true;
    QTest::newRow("a shortcut's show command") << false;
}

// The window waits as a task bar button; the base file made meanwhile is the one loaded at
// the first restore, which runs FormShow.
void tst_ProgramWin::startedMinimisedLoadsAtTheFirstRestore()
{
    QFETCH(bool, throughStart);
    removeBase();
    std::unique_ptr<Program> program;
    if (throughStart) {
        // Wine: start is a program of its own, start.exe; on Windows it is built into cmd.exe
        // (cmd /c start /min ...), which hands the program the same show command.
        QVERIFY(QProcess::startDetached(
            u"start.exe"_s, { u"/min"_s, QDir::toNativeSeparators(executable()) }, Folder));
    } else {
        program = std::make_unique<Program>(executable(), WORD(SW_SHOWMINNOACTIVE));
    }
    const HWND main = program ? program->window(Title) : windowTitled(Title);
    QVERIFY(main);
    // Found as soon as it is made, before it is shown minimised.
    QVERIFY(QTest::qWaitFor([&] { return IsWindowVisible(main) && IsIconic(main); }, 10000));
    QVERIFY(writeBase("FF0000\r\n"));

    // What the task bar button sends.
    PostMessageW(main, WM_SYSCOMMAND, SC_RESTORE, 0);
    QVERIFY(QTest::qWaitFor([&] { return !IsIconic(main); }, 10000));
    QVERIFY(bringToFront(main));
    typeText(u"00ff00"_s);
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(QTest::qWaitFor([&] { return !IsWindow(main); }, ProgramPatience));
    QCOMPARE(readBase(), QByteArray("FF0000\r\n00FF00\r\n"));
}

void tst_ProgramWin::startedMaximised_data()
{
    QTest::addColumn<bool>("throughStart");
    QTest::newRow("start /max") << true;
    QTest::newRow("a shortcut's show command") << false;
}

void tst_ProgramWin::startedMaximised()
{
    QFETCH(bool, throughStart);
    QVERIFY(writeBase("FF0000\r\n"));
    std::unique_ptr<Program> program;
    if (throughStart) {
        // Wine's start.exe, as above.
        QVERIFY(QProcess::startDetached(
            u"start.exe"_s, { u"/max"_s, QDir::toNativeSeparators(executable()) }, Folder));
    } else {
        program = std::make_unique<Program>(executable(), WORD(SW_SHOWMAXIMIZED));
    }
    const HWND main = program ? program->window(Title) : windowTitled(Title);
    QVERIFY(main);
    QVERIFY(QTest::qWaitFor([&] { return IsZoomed(main) && IsWindowVisible(main); }, 10000));
    // Loaded at once.
    QVERIFY(bringToFront(main));
    pressKey('D', { VK_CONTROL });
    pressKey(VK_F2);
    QVERIFY(QTest::qWaitFor([&] { return !IsWindow(main); }, ProgramPatience));
    QCOMPARE(readBase(), QByteArray("FF0000\r\n000000\r\n"));
}

// Asked whether the session may end, the program saves as closing saves, before it answers;
// the session's end then ends it.
void tst_ProgramWin::sessionEndSavesAsClosing()
{
    QVERIFY(writeBase("FF0000\r\n"));
    Program program(executable());
    const HWND main = start(program);
    QVERIFY(main);
    typeText(u"abcdef"_s);
    pressKey('D', { VK_CONTROL });
    QVERIFY(QTest::qWaitFor([&] { return !areaOf(main, 0xABCDEF).isEmpty(); }, 10000));

    SessionEndQuestion question(main);
    QCOMPARE(question.answer(), 1);
    QCOMPARE(readBase(), QByteArray("FF0000\r\nABCDEF\r\n"));
    SendMessageTimeoutW(
        main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, DWORD(ProgramPatience), nullptr);
    QVERIFY(program.finished());
    QCOMPARE(readBase(), QByteArray("FF0000\r\nABCDEF\r\n"));
}

// Each copy saves its own changes into what the other saved.
void tst_ProgramWin::twoCopiesKeepEachOthersChanges()
{
    QVERIFY(writeBase("FF0000\r\n00FF00\r\n"));
    Program first(executable());
    const HWND one = start(first);
    QVERIFY(one);
    // The first adds a code and deletes the first entry in the base window.
    typeText(u"aaaaaa"_s);
    pressKey('D', { VK_CONTROL });
    pressKey('F', { VK_CONTROL });
    // Made hidden at the start: keys sent before it shows go to the main window.
    const HWND base = first.window(u"База цветов"_s);
    QVERIFY(shownInFront(base));
    pressKey(VK_TAB); // "Удалить"
    pressKey(VK_RETURN);
    pressKey(VK_ESCAPE);
    QVERIFY(QTest::qWaitFor([&] { return !IsWindowVisible(base); }, 10000));

    // Started only now: a window that comes up takes the foreground, and with it the keys
    // meant for the first.
    Program second(executable());
    const HWND two = start(second);
    QVERIFY(two);
    typeText(u"bbbbbb"_s);
    pressKey('D', { VK_CONTROL });
    QVERIFY(QTest::qWaitFor([&] { return !areaOf(two, 0xBBBBBB).isEmpty(); }, 10000));

    QVERIFY(bringToFront(one));
    pressKey(VK_F2);
    QVERIFY(first.finished());
    QCOMPARE(readBase(), QByteArray("00FF00\r\nAAAAAA\r\n"));
    QVERIFY(bringToFront(two));
    pressKey(VK_F2);
    QVERIFY(second.finished());
    QCOMPARE(readBase(), QByteArray("00FF00\r\nAAAAAA\r\nBBBBBB\r\n"));
}

QTEST_MAIN(tst_ProgramWin)
#include "tst_program_win.moc"
