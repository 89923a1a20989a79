// The failures the program reports in its error box: every one carries the message shown.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class Failure : public std::exception {
public:
    explicit Failure(const QString &message)
        : m_message(message)
        , m_utf8(message.toUtf8())
    {
    }

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Raised when text is no integer: "'<text>' is not a valid integer value".
class ConversionError : public Failure {
public:
    using Failure::Failure;
};
