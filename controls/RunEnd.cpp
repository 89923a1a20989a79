#include "controls/RunEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Caught[] = { SIGTERM, SIGHUP, SIGINT };

std::atomic<int> signalSocket = -1;

// Only what is safe in a signal handler: one write, errno kept.
void onSignal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalSocket.load(), &byte, 1);
    errno = saved;
}

std::atomic<ExitHook *> exitHook = nullptr;
std::thread::id exitHookThread;

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
{
    // Non-blocking, so that a burst of signals can never stall the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_sockets) != 0)
        qFatal("Cannot create the socket for termination signals");
    signalSocket = m_sockets[1];
    m_notifier = new QSocketNotifier(m_sockets[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::received);

    struct sigaction handler = {};
    handler.sa_handler = onSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        ::sigaction(Caught[i], &handler, &m_previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    for (int i = 0; i < 3; ++i)
        ::sigaction(Caught[i], &m_previous[i], nullptr);
    signalSocket = -1;
    delete m_notifier;
    ::close(m_sockets[0]);
    ::close(m_sockets[1]);
}

void TerminationSignals::received()
{
    unsigned char number = 0;
    if (::read(m_sockets[0], &number, 1) != 1)
        return;
    m_notifier->setEnabled(false);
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
