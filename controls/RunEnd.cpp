#include "controls/RunEnd.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<ExitHook *> exitHook = nullptr;
std::thread::id exitHookThread;

} // namespace

void TerminationSignals::received(int number)
{
    m_action();
    const int code = 128 + number;
    QCoreApplication::exit(code);
    // exec() forgets an exit() from before it started, as from a box shown at the first show.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
}

ExitHook::ExitHook(std::function<void()> action)
    : m_action(std::move(action))
{
    static const bool registered = std::atexit(&ExitHook::atExit) == 0;
    if (!registered)
        qFatal("Cannot register the exit hook");
    exitHookThread = std::this_thread::get_id();
    exitHook = this;
}

ExitHook::~ExitHook()
{
    exitHook = nullptr;
}

void ExitHook::atExit()
{
    ExitHook *hook = exitHook.load();
    if (!hook || std::this_thread::get_id() != exitHookThread)
        return;
    exitHook = nullptr;
    hook->m_action();
}
