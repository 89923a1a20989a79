// Windows' own colour dialog: basic, with the button that expands it to define custom colours.
#include "controls/ColorDialogPlatform.h"

#include "controls/ModalCapture.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <vector>

#include <windows.h>

#include <commdlg.h>

namespace {

// The dialog's frame, moved before it shows: the hook runs once the dialog has made itself
// in its basic size. `lCustData` names the window whose monitor it goes on.
UINT_PTR CALLBACK placeWhenMade(HWND dialog, UINT message, WPARAM, LPARAM parameter)
{
    if (message != WM_INITDIALOG)
        return 0;
    const auto &opening = *reinterpret_cast<const CHOOSECOLORW *>(parameter);
    const HMONITOR monitor
        = MonitorFromWindow(reinterpret_cast<HWND>(opening.lCustData), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    RECT frame;
    if (GetMonitorInfoW(monitor, &info) && GetWindowRect(dialog, &frame)) {
        const RECT &work = info.rcWork;
        const QPoint place = ColorDialog::placeOnMonitor(
            QRect(work.left, work.top, work.right - work.left, work.bottom - work.top),
            QSize(frame.right - frame.left, frame.bottom - frame.top));
        SetWindowPos(dialog, nullptr, place.x(), place.y(), 0, 0,
            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The dialog gives its first control the focus.
    return TRUE;
}

// The dialog disables its owner; the application's other windows are disabled here while it
// is up, so that it is modal to all of them.
class OtherWindowsDisabled {
public:
    explicit OtherWindowsDisabled(HWND owner)
        : m_owner(owner)
    {
        EnumThreadWindows(
            GetCurrentThreadId(), &OtherWindowsDisabled::disable, reinterpret_cast<LPARAM>(this));
    }
    ~OtherWindowsDisabled()
    {
        for (const HWND window : m_disabled) {
            if (IsWindow(window))
                EnableWindow(window, TRUE);
        }
    }
    OtherWindowsDisabled(const OtherWindowsDisabled &) = delete;
    OtherWindowsDisabled &operator=(const OtherWindowsDisabled &) = delete;

private:
    static BOOL CALLBACK disable(HWND window, LPARAM self)
    {
        auto &disabled = *reinterpret_cast<OtherWindowsDisabled *>(self);
        if (window != disabled.m_owner && IsWindowVisible(window) && IsWindowEnabled(window)) {
            EnableWindow(window, FALSE);
            disabled.m_disabled.push_back(window);
        }
        return TRUE;
    }

    HWND m_owner;
    std::vector<HWND> m_disabled;
};

// The dialog takes the release of a button pressed to open it (the preview opens it on the
// left button's press), which Qt, having had the press, would wait for, keeping the button held
// and the pressed widget grabbing the mouse: the window that had the press is given it now.
void releaseButtonsQtMissed(HWND pressed)
{
    if (!pressed)
        return;
    const struct {
        Qt::MouseButton button;
        int key;
        UINT release;
        WPARAM held;
    } buttons[] = { { Qt::LeftButton, VK_LBUTTON, WM_LBUTTONUP, MK_LBUTTON },
        { Qt::RightButton, VK_RBUTTON, WM_RBUTTONUP, MK_RBUTTON },
        { Qt::MiddleButton, VK_MBUTTON, WM_MBUTTONUP, MK_MBUTTON } };
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    WPARAM stillHeld = 0;
    for (const auto &each : buttons) {
        if (down(each.key))
            stillHeld |= each.held;
    }
    POINT at;
    if (!GetCursorPos(&at) || !ScreenToClient(pressed, &at))
        return;
    for (const auto &each : buttons) {
        if ((QGuiApplication::mouseButtons() & each.button) && !down(each.key))
            PostMessageW(pressed, each.release, stillHeld, MAKELPARAM(at.x, at.y));
    }
}

} // namespace

std::optional<ColorChoice> chooseColor(
    ColorValue initial, const ColorDialog::CustomColors &customColors)
{
    // Owned by the active window, which keeps the dialog above it and gets the activation back
    // when it closes; placed on that window's monitor.
    const QWidget *active = QApplication::activeWindow();
    const HWND owner = active ? reinterpret_cast<HWND>(active->winId()) : nullptr;

    // The dialog's own copy of the custom colours: it changes them as the user adds some, and
    // they are taken back only on OK. One never set stays all bits set.
    COLORREF custom[ColorDialog::CustomColorCount];
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index)
        custom[index] = customColors.at(std::size_t(index));

    CHOOSECOLORW opening = {};
    opening.lStructSize = sizeof(opening);
    opening.hwndOwner = owner;
    opening.rgbResult = initial;
    opening.lpCustColors = custom;
    // Basic, yet expandable: neither CC_FULLOPEN nor CC_PREVENTFULLOPEN.
    opening.Flags = CC_RGBINIT | CC_ENABLEHOOK;
    opening.lpfnHook = placeWhenMade;
    opening.lCustData = reinterpret_cast<LPARAM>(owner);

    // Whatever a press started ends, as for the application's own modal windows: Windows
    // cancels the mouse capture of the owner it disables.
    interruptForModal();
    bool confirmed = false;
    {
        const OtherWindowsDisabled others(owner);
        confirmed = ChooseColorW(&opening) != FALSE;
    }
    releaseButtonsQtMissed(owner);
    if (!confirmed)
        return std::nullopt;
    ColorChoice choice { ColorValue(opening.rgbResult), {} };
    for (int index = 0; index < ColorDialog::CustomColorCount; ++index)
        choice.customColors.at(std::size_t(index)) = ColorValue(custom[index]);
    return choice;
}
