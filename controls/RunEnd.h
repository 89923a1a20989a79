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

// Runs `action` when the run ends because its display went away, while every object of
// main() is still alive but the display is gone, so `action` must not touch any window:
// - when the process is ended by exit(), as Qt's xcb plugin does from the GUI thread when the
//   X connection breaks ("The X11 connection broke");
// - before Qt's wayland plugin ends it with _exit(), which runs no exit handler, when the
//   compositor goes ("The Wayland connection broke"): the thread that found out, often not
//   the GUI thread, waits until `action` has run on the GUI thread.
// `action` runs once, on the thread that made the hook, between its events like any handler.
// A normal return from main() destroys the hook first, so `action` never runs then. One at a
// time.
class ExitHook {
public:
    explicit ExitHook(std::function<void()> action);
    ~ExitHook();
    ExitHook(const ExitHook &) = delete;
    ExitHook &operator=(const ExitHook &) = delete;

private:
    // The platform's part: from now on, or no longer, calls displayGone() where the display's
    // end does not run exit().
    static void watchDisplay(bool watch);
    static void atExit();
    // From any thread: has `action` run on the hook's thread, and returns once it has.
    static void displayGone();
    // On the hook's thread: runs `action` unless it has run or is running.
    void runOnce();

    std::function<void()> m_action;
    QObject m_context; // of the hook's thread, for the request to run `action` there
};
