// The real program on Windows, as a user meets it: started as Explorer or a shortcut starts
// it, its windows found by their titles, keys and the mouse sent as the user's own, and the
// clipboard read back.
#pragma once

#include <QPoint>
#include <QString>

#include <windows.h>

#include <initializer_list>
#include <optional>

// Long enough for a start under Wine on a loaded machine.
inline constexpr int ProgramPatience = 30000; // ms

class Program {
public:
    // Starts `executable` in its own folder; with `show`, the show command a shortcut or
    // `start /min` hands it (STARTUPINFO wShowWindow).
    explicit Program(const QString &executable, std::optional<WORD> show = std::nullopt);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    bool started() const { return m_process.hProcess != nullptr; }
    DWORD processId() const { return m_process.dwProcessId; }
    // The first top-level window of the process with this title, shown or not; null when none
    // comes within `patience` milliseconds.
    HWND window(const QString &title, int patience = ProgramPatience) const;
    // Such a window that is not `other`.
    HWND newWindow(const QString &title, HWND other, int patience = ProgramPatience) const;
    // Whether the process has ended within `patience`; its exit code then.
    bool finished(int patience = ProgramPatience);
    DWORD exitCode() const;
    // TerminateProcess, which the program cannot catch.
    void kill();

private:
    PROCESS_INFORMATION m_process = {};
};

// The windows of every process with this title; for a program started another way
// (`start /min`).
HWND windowTitled(const QString &title, int patience = ProgramPatience);

// Makes `window` the foreground window, the one that takes the keys; true once it is.
bool bringToFront(HWND window);
// Types `text` as key strokes.
void typeText(const QString &text);
// Presses and releases `key` (a virtual-key code) with `modifiers` held.
void pressKey(WORD key, std::initializer_list<WORD> modifiers = {});
// Moves the pointer to `point` (screen pixels) as the mouse moves it.
void moveMouse(QPoint point);
// Presses or releases a mouse button where the pointer is.
void mouseButton(bool right, bool down);

// The clipboard's text; empty when it holds none.
QString clipboardText();
// The colour of a screen pixel, as 0xRRGGBB.
unsigned screenPixel(QPoint point);
