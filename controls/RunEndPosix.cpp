// Termination signals on POSIX systems.
#include "controls/RunEnd.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <signal.h>
#include <sys/socket.h>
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

} // namespace

// The handler only writes the signal's number into a socket, which the event loop watches.
class TerminationSignals::Catcher {
public:
    explicit Catcher(TerminationSignals &owner)
    {
        // Non-blocking, so that a burst of signals can never stall the handler.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_sockets) != 0)
            qFatal("Cannot create the socket for termination signals");
        signalSocket = m_sockets[1];
        m_notifier = new QSocketNotifier(m_sockets[0], QSocketNotifier::Read, &owner);
        QObject::connect(m_notifier, &QSocketNotifier::activated, &owner, [this, &owner] {
            unsigned char number = 0;
            if (::read(m_sockets[0], &number, 1) != 1)
                return;
            m_notifier->setEnabled(false);
            owner.received(number);
        });

        struct sigaction handler = {};
        handler.sa_handler = onSignal;
        sigemptyset(&handler.sa_mask);
        handler.sa_flags = SA_RESTART;
        for (int i = 0; i < 3; ++i)
            ::sigaction(Caught[i], &handler, &m_previous[i]);
    }

    ~Catcher()
    {
        for (int i = 0; i < 3; ++i)
            ::sigaction(Caught[i], &m_previous[i], nullptr);
        signalSocket = -1;
        delete m_notifier;
        ::close(m_sockets[0]);
        ::close(m_sockets[1]);
    }

    Catcher(const Catcher &) = delete;
    Catcher &operator=(const Catcher &) = delete;

private:
    int m_sockets[2] = { -1, -1 };
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[3];
};

TerminationSignals::TerminationSignals(std::function<void()> action, QObject *parent)
    : QObject(parent)
    , m_action(std::move(action))
    , m_catcher(std::make_unique<Catcher>(*this))
{
}

TerminationSignals::~TerminationSignals() = default;
