// For the tests on Qt's windows platform: Windows itself asked directly, and whether it is
// Wine that answers.
#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <windows.h>

#include <colordlg.h>

// Wine stands in for Windows in these tests; where it differs, a test says so.
inline bool underWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Windows' build number, as the system itself has it (GetVersionEx() answers for the
// program's manifest).
inline DWORD windowsBuild()
{
    using GetVersion = LONG(WINAPI *)(OSVERSIONINFOW *);
    const auto getVersion = reinterpret_cast<GetVersion>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    return getVersion && getVersion(&version) == 0 ? version.dwBuildNumber : 0;
}

inline HWND handleOf(const QWidget &window)
{
    return reinterpret_cast<HWND>(window.winId());
}

// The cursor, in physical pixels.
inline QPoint cursorAt()
{
    POINT position = {};
    GetCursorPos(&position);
    return QPoint(position.x, position.y);
}

// The physical pixel of the screen at the top left corner of a window's client area.
inline QPoint clientOrigin(const QWidget &window)
{
    POINT origin = {};
    ClientToScreen(handleOf(window), &origin);
    return QPoint(origin.x, origin.y);
}

inline QRect frameOf(HWND window)
{
    RECT frame = {};
    GetWindowRect(window, &frame);
    return QRect(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
}

// The colour the screen shows at a physical pixel, as GetPixel() reads it, or CLR_INVALID.
inline COLORREF screenPixel(QPoint physical)
{
    const HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, physical.x(), physical.y());
    ReleaseDC(nullptr, screen);
    return color;
}

inline BOOL CALLBACK takeColorDialog(HWND window, LPARAM found)
{
    if (!IsWindowVisible(window) || !GetDlgItem(window, COLOR_CUSTOM1))
        return TRUE;
    *reinterpret_cast<HWND *>(found) = window;
    return FALSE;
}

// The colour dialog of this thread, once it is on the screen.
inline HWND shownColorDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), takeColorDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}
