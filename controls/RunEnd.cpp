#include "controls/RunEnd.h"

#include <QCoreApplication>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// Of the one hook: what has become of its action, and who waits for it.
enum class Stage { Waiting, Asked, Running, Done };
std::mutex hookMutex;
std::condition_variable hookChanged;
ExitHook *activeHook = nullptr;
std::thread::id hookThread;
Stage stage = Stage::Done;
int waiters = 0;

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
    {
        const std::lock_guard lock(hookMutex);
        activeHook = this;
        hookThread = std::this_thread::get_id();
        stage = Stage::Waiting;
    }
    watchDisplay(true);
}

ExitHook::~ExitHook()
{
    watchDisplay(false);
    std::unique_lock lock(hookMutex);
    activeHook = nullptr;
    stage = Stage::Done;
    hookChanged.notify_all();
    // A thread that came to wait leaves before the state it waits on can go.
    hookChanged.wait(lock, [] { return waiters == 0; });
}

void ExitHook::atExit()
{
    if (std::this_thread::get_id() != hookThread)
        return;
    ExitHook *hook = nullptr;
    {
        const std::lock_guard lock(hookMutex);
        hook = activeHook;
    }
    if (hook)
        hook->runOnce();
}

void ExitHook::displayGone()
{
    std::unique_lock lock(hookMutex);
    ExitHook *hook = activeHook;
    if (!hook || stage == Stage::Done)
        return;
    if (std::this_thread::get_id() == hookThread) {
        lock.unlock();
        hook->runOnce();
        return;
    }
    if (stage == Stage::Waiting) {
        stage = Stage::Asked;
        QMetaObject::invokeMethod(
            &hook->m_context, [hook] { hook->runOnce(); }, Qt::QueuedConnection);
    }
    // However long the action takes: the process ends as soon as this returns.
    ++waiters;
    hookChanged.wait(lock, [] { return stage == Stage::Done; });
    --waiters;
    hookChanged.notify_all();
}

void ExitHook::runOnce()
{
    {
        const std::lock_guard lock(hookMutex);
        if (stage == Stage::Running || stage == Stage::Done)
            return;
        stage = Stage::Running;
    }
    m_action();
    {
        const std::lock_guard lock(hookMutex);
        stage = Stage::Done;
    }
    hookChanged.notify_all();
}
