/*
 * Formats failure messages through errorBoxText() and sends them either to a modal box or to
 * standard error. The current-exception helpers rethrow the exception being handled to find its
 * message.
 */
#include "controls/ErrorBox.h"

#include "codes/Failure.h"
#include "controls/WindowFrame.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

QString errorBoxText(const QString &message)
{
    // "Disk full" becomes "Disk full.", while "Done!" and "" stay as they are.
    if (message.isEmpty() || message.back().unicode() <= u'.')
        return message;
    return message + u'.';
}

void showErrorBox(const QString &message)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
        errorBoxText(message), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("ErrorBox"));
    standOver(box, QApplication::activeWindow());
    box.exec();
}

namespace {

QString currentFailureMessage() noexcept
{
    try {
        // Rethrows the exception being handled. With none, the bare throw calls std::terminate. An
        // exception of any other type gives an empty message.
        throw;
    } catch (const Failure &failure) {
        return failure.message();
    } catch (const std::exception &exception) {
        return QString::fromLocal8Bit(exception.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

void reportCurrentFailure() noexcept
{
    showErrorBox(currentFailureMessage());
}

void printFailure(const QString &message) noexcept
{
    const QByteArray line = (QCoreApplication::applicationName() + QStringLiteral(": ")
        + errorBoxText(message) + u'\n')
                                .toLocal8Bit();
    // Flushed so that the line appears at once, even when standard error is buffered.
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

void printCurrentFailure() noexcept
{
    printFailure(currentFailureMessage());
}
