// The clipboard of Windows, opened, emptied, given the text and closed in one go.
#include "controls/Clipboard.h"

#include "codes/Failure.h"

#include <cstring>
#include <string>

#include <windows.h>

namespace {

// The clipboard's owner for the whole run: a message-only window of the program's own. With
// no owner, EmptyClipboard() leaves the clipboard to nobody and SetClipboardData() fails.
HWND clipboardOwner()
{
    static const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
        nullptr, GetModuleHandleW(nullptr), nullptr);
    return window;
}

// A program that watches the clipboard opens it for a moment after every change, this
// program's own copies included: a few tries, a tenth of a second in all, before giving up on
// one that holds it.
bool openClipboard()
{
    constexpr int Tries = 5;
    constexpr DWORD Pause = 25;
    for (int attempt = 1;; ++attempt) {
        if (OpenClipboard(clipboardOwner()))
            return true;
        if (attempt == Tries)
            return false;
        Sleep(Pause);
    }
}

QString lastErrorMessage()
{
    const DWORD code = GetLastError();
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    const QString message = length ? QString::fromWCharArray(text, int(length)).trimmed()
                                   : QStringLiteral("System error %1").arg(code);
    LocalFree(text);
    return message;
}

// Hands `size` bytes from `data` to the open clipboard in `format`.
bool give(UINT format, const void *data, std::size_t size)
{
    const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory)
        return false;
    void *target = GlobalLock(memory);
    if (!target) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it has taken it.
    if (!SetClipboardData(format, memory)) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

class OpenedClipboard {
public:
    OpenedClipboard() = default;
    ~OpenedClipboard() { CloseClipboard(); }
    OpenedClipboard(const OpenedClipboard &) = delete;
    OpenedClipboard &operator=(const OpenedClipboard &) = delete;
};

} // namespace

void copyPlainText(const QString &text)
{
    if (!openClipboard())
        throw Failure(QStringLiteral("Cannot open clipboard"));
    const OpenedClipboard opened;
    // The text in the system's ANSI text format, and in Unicode as well: Windows would make
    // the Unicode text from the ANSI one through the code page of the keyboard layout of the
    // moment, which need not be the ANSI one.
    const std::wstring wide = text.toStdWString();
    const int ansiSize
        = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(std::size_t(ansiSize > 0 ? ansiSize : 1), '\0');
    if (ansiSize > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), ansiSize, nullptr, nullptr);
    if (!EmptyClipboard() || !give(CF_TEXT, ansi.data(), ansi.size())
        || !give(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)))
        throw Failure(lastErrorMessage());
}
