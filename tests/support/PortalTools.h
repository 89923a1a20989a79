// For the tests of picking through the desktop portal: the fake portal (tests/support/
// FakePortal.cpp) on the test's private session bus, and what the program writes to standard
// error meanwhile.
#pragma once

#include "tests/support/StandardErrorCapture.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>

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
