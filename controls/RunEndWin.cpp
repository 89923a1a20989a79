// Termination requests on Windows: the console's control events, which reach a program that
// has a console (under Wine, one started from a terminal gets Ctrl+C as CTRL_C_EVENT).
// Logging off and shutting down reach the windows as WM_QUERYENDSESSION, which Qt turns into
// its session manager's commit request.
#include "controls/RunEnd.h"

#include <QMetaObject>

#include <windows.h>

#include <csignal>
#include <mutex>

// The system calls the handler on a thread of its own; the request goes to the GUI thread as
// a queued call.
class TerminationSignals::Catcher {
public:
    explicit Catcher(TerminationSignals &owner)
    {
        const std::lock_guard lock(mutex);
        current = &owner;
        caught = false;
        // Ctrl+C comes also where the program was started with it ignored, as a POSIX program
        // catches SIGINT that its starter ignored.
        if (!SetConsoleCtrlHandler(nullptr, FALSE)
            || !SetConsoleCtrlHandler(&Catcher::onEvent, TRUE))
            qFatal("Cannot set the handler for console control events");
    }

    ~Catcher()
    {
        SetConsoleCtrlHandler(&Catcher::onEvent, FALSE);
        const std::lock_guard lock(mutex);
        current = nullptr;
    }

    Catcher(const Catcher &) = delete;
    Catcher &operator=(const Catcher &) = delete;

private:
    // The C runtime's numbers for the events, as exec() returns them: 128 + SIGINT for Ctrl+C,
    // 128 + SIGBREAK for Ctrl+Break, 128 + SIGTERM for the console closing, logging off and
    // shutting down.
    static int numberOf(DWORD event)
    {
        switch (event) {
        case CTRL_C_EVENT:
            return SIGINT;
        case CTRL_BREAK_EVENT:
            return SIGBREAK;
        default:
            return SIGTERM;
        }
    }

    static BOOL WINAPI onEvent(DWORD event)
    {
        {
            const std::lock_guard lock(mutex);
            if (!current)
                return FALSE;
            if (!caught) {
                caught = true;
                TerminationSignals *owner = current;
                const int number = numberOf(event);
                QMetaObject::invokeMethod(
                    owner, [owner, number] { owner->received(number); }, Qt::QueuedConnection);
            }
        }
        if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
            return TRUE;
        // For the other events the system ends the process as soon as this returns; it is to
        // end by main() returning, once the GUI thread has saved (the system's own time limit
        // still holds).
        Sleep(INFINITE);
        return TRUE;
    }

    static inline std::mutex mutex;
    static inline TerminationSignals *current = nullptr;
    static inline bool caught = false;
};

TerminationSignals::TerminationSignals(std::function<void()> action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
    , m_catcher(std::make_unique<Catcher>(*this))
{
}

TerminationSignals::~TerminationSignals() = default;
