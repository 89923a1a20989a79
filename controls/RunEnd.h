// Ways a run ends without its main window closing, turned into a last call on the GUI thread.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

// While it lives, the requests by which the system ends a program (on POSIX systems SIGTERM,
// for shutdown or a session ending, SIGHUP, when the terminal that started the program
// closes, and SIGINT, Ctrl+C there) no longer end the process at once: on the GUI thread the
// event loop (a modal one too) runs `action` and ends every event loop, also the
// application's if it has not started yet, so that exec() returns 128 + the signal's number.
// Later requests of these kinds are then ignored. One at a time; the destructor puts the
// earlier handling back.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> action, QObject *parent = nullptr);
    ~TerminationSignals() override;

private:
    // The platform's part: catches the requests and calls received() on the GUI thread, once.
    class Catcher;

    void received(int number);

    std::function<void()> m_action;
    std::unique_ptr<Catcher> m_catcher;
};

// Runs `action` when the process is ended by exit() while the hook lives, as Qt's xcb plugin
// does from the GUI thread when the X connection breaks ("The X11 connection broke"): every
// object of main() is still alive then, but the display is gone, so `action` must not touch
// any window. It runs only on the thread that made the hook. A normal return from main()
// destroys the hook first, so `action` never runs then. One at a time. Qt's wayland plugin
// ends the process with _exit() when the compositor goes, so nothing runs in that case.
class ExitHook {
public:
    explicit ExitHook(std::function<void()> action);
    ~ExitHook();
    ExitHook(const ExitHook &) = delete;
    ExitHook &operator=(const ExitHook &) = delete;

private:
    static void atExit();

    std::function<void()> m_action;
};
