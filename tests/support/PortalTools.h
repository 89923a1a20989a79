// For the tests of picking through the desktop portal: the fake portal (tests/support/
// FakePortal.cpp) on the test's private session bus, and what the program writes to standard
// error meanwhile.
#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

// The fake portal as a process of its own, started with the given options (see FakePortal.cpp).
class FakePortal {
public:
    static constexpr int Patience = 20000; // ms; the sanitizer build starts slowly

    explicit FakePortal(const QStringList &options, const QString &program)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, options);
        const QDeadlineTimer deadline(Patience);
        while (!m_output.contains("ready\n") && !deadline.hasExpired()
            && m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(100);
            m_output += m_process.readAllStandardOutput();
        }
    }
    ~FakePortal() { stop(); }
    FakePortal(const FakePortal &) = delete;
    FakePortal &operator=(const FakePortal &) = delete;

    bool ready() const { return m_output.contains("ready\n"); }

    // What it was asked so far, one line a call.
    QStringList calls()
    {
        m_output += m_process.readAllStandardOutput();
        QStringList lines = QString::fromUtf8(m_output).split(u'\n', Qt::SkipEmptyParts);
        lines.removeAll(QStringLiteral("ready"));
        return lines;
    }
    QStringList calls(const QString &method)
    {
        QStringList chosen;
        for (const QString &line : calls()) {
            if (line.startsWith(method + u' '))
                chosen << line;
        }
        return chosen;
    }

    // Ends it and waits until its name has left the bus, so that the next one can take it.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(Patience))
                m_process.kill();
            m_process.waitForFinished();
        }
        m_output += m_process.readAllStandardOutput();
        const QDeadlineTimer deadline(Patience);
        while (QDBusConnection::sessionBus().interface()->isServiceRegistered(
                   QStringLiteral("org.freedesktop.portal.Desktop"))
            && !deadline.hasExpired())
            QTest::qWait(5);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// While it lives, standard error goes to a file; text() reads what came so far.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StandardErrorCapture()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        // Shown again, for whoever reads the test's output.
        const QByteArray captured = text();
        std::fwrite(captured.constData(), 1, size_t(captured.size()), stderr);
    }
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    QByteArray text()
    {
        std::fflush(stderr);
        QFile reader(m_file.fileName());
        return reader.open(QIODevice::ReadOnly) ? reader.readAll() : QByteArray();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};
