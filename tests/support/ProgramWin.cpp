/*
 * Starts a program with its own folder as working folder, finds top-level windows by exact title
 * through repeated EnumWindows, and drives the desktop with SendInput keys, text, absolute mouse
 * moves and buttons. It also reads the clipboard text and a screen pixel. A Program still running
 * when destroyed is killed before its handles close.
 */
#include "tests/support/ProgramWin.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <string>

namespace {

struct Search {
    // 0 comes from windowTitled, and then a window of any process can match.
    DWORD process; // 0: any
    std::wstring title;
    // A window to pass over, so newWindow can find a second window with the same title; found
    // stays nullptr until a match.
    HWND other;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM parameter)
{
    auto &search = *reinterpret_cast<Search *>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if ((search.process && process != search.process) || window == search.other)
        return TRUE;
    wchar_t title[256];
    // Titles longer than 255 characters are cut, so they never equal a longer wanted title.
    const int length = GetWindowTextW(window, title, 256);
    if (std::wstring(title, std::size_t(std::max(length, 0))) != search.title)
        return TRUE;
    search.found = window;
    // FALSE stops EnumWindows at the first match.
    return FALSE;
}

HWND findWindow(DWORD process, const QString &title, HWND other, int patience)
{
    // qWaitFor repeats the enumeration while processing events, for up to patience ms; nullptr
    // means no match in time.
    Search search { process, title.toStdWString(), other, nullptr };
    (void)QTest::qWaitFor(
        [&] {
            EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(&search));
            return search.found != nullptr;
        },
        patience);
    return search.found;
}

void send(INPUT input)
{
    SendInput(1, &input, sizeof input);
}

void sendKey(WORD key, bool up)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    send(input);
}

} // namespace

Program::Program(const QString &executable, std::optional<WORD> show)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (show) {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = *show;
    }
    const QString native = QDir::toNativeSeparators(executable);
    // Quoted so a path with spaces stays one argument; CreateProcessW may write into this buffer,
    // so it is not const.
    std::wstring commandLine = L'"' + native.toStdWString() + L'"';
    const std::wstring folder
        = QDir::toNativeSeparators(QFileInfo(executable).absolutePath()).toStdWString();
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
            folder.c_str(), &startup, &m_process))
        m_process = {};
}

Program::~Program()
{
    if (!started())
        return;
    // A zero timeout only polls: WAIT_TIMEOUT means it still runs.
    if (WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT)
        kill();
    CloseHandle(m_process.hThread);
    CloseHandle(m_process.hProcess);
}

HWND Program::window(const QString &title, int patience) const
{
    return findWindow(m_process.dwProcessId, title, nullptr, patience);
}

HWND Program::newWindow(const QString &title, HWND other, int patience) const
{
    return findWindow(m_process.dwProcessId, title, other, patience);
}

bool Program::finished(int patience)
{
    return started()
        && QTest::qWaitFor(
            [&] { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_OBJECT_0; }, patience);
}

DWORD Program::exitCode() const
{
    // Stays STILL_ACTIVE if the query fails, which is also the code of a running process.
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void Program::kill()
{
    // Ends it with exit code 1, then waits up to ProgramPatience ms for it to be gone.
    TerminateProcess(m_process.hProcess, 1);
    WaitForSingleObject(m_process.hProcess, DWORD(ProgramPatience));
}

HWND windowTitled(const QString &title, int patience)
{
    return findWindow(0, title, nullptr, patience);
}

bool bringToFront(HWND window)
{
    return QTest::qWaitFor(
        [&] {
            if (GetForegroundWindow() == window)
                return true;
            // The system may refuse the switch, so it is retried until the window is in front or
            // ProgramPatience runs out.
            SetForegroundWindow(window);
            return false;
        },
        ProgramPatience);
}

void typeText(const QString &text)
{
    for (const QChar character : text) {
        // As a keyboard types it where the layout has the character; others as Unicode.
        const SHORT scan = VkKeyScanW(character.unicode());
        // The low byte of scan is the virtual key and bit 0x100 is Shift, so 'A' becomes Shift
        // plus the A key; Ctrl and Alt bits are not pressed.
        if (scan != -1 && character.unicode() < 0x80) {
            const bool shift = scan & 0x100;
            if (shift)
                sendKey(VK_SHIFT, false);
            sendKey(WORD(scan & 0xFF), false);
            sendKey(WORD(scan & 0xFF), true);
            if (shift)
                sendKey(VK_SHIFT, true);
            continue;
        }
        for (const bool up : { false, true }) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            // KEYEVENTF_UNICODE sends the UTF-16 unit in wScan, so a character outside the BMP
            // goes as its two surrogates.
            input.ki.wScan = character.unicode();
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            send(input);
        }
    }
}

void pressKey(WORD key, std::initializer_list<WORD> modifiers)
{
    // Modifiers go down in the given order and come up in that same order after the key.
    for (const WORD modifier : modifiers)
        sendKey(modifier, false);
    sendKey(key, false);
    sendKey(key, true);
    for (const WORD modifier : modifiers)
        sendKey(modifier, true);
}

void moveMouse(QPoint point)
{
    // Absolute moves count in 65536ths of the virtual screen.
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // With left 0 and width 1920: x 0 gives 960/1919 = 0, and x 1919 gives (1919*65535+960)/1919 =
    // 65535, the two edges.
    input.mi.dx = LONG(((point.x() - left) * 65535 + width / 2) / (width - 1));
    input.mi.dy = LONG(((point.y() - top) * 65535 + height / 2) / (height - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    send(input);
}

void mouseButton(bool right, bool down)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    if (right)
        input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    else
        input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    send(input);
}

QString clipboardText()
{
    // Another program may hold it for a moment.
    if (!QTest::qWaitFor([] { return OpenClipboard(nullptr) != FALSE; }, 5000))
        return {};
    QString text;
    // Only Unicode text is read; no such format gives an empty string.
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto *chars = static_cast<const wchar_t *>(GlobalLock(data))) {
            text = QString::fromWCharArray(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

unsigned screenPixel(QPoint point)
{
    const HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, point.x(), point.y());
    ReleaseDC(nullptr, screen);
    // A COLORREF holds 0x00BBGGRR; this repacks it as 0xRRGGBB, so red 0x12, green 0x34 and blue
    // 0x56 give 0x123456.
    return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}
