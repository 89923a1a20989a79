#include "ErrorBox.h"

#include "Failure.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

QString errorBoxText(const QString &message)
{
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
    box.exec();
}

void reportCurrentFailure() noexcept
{
    try {
        throw;
    } catch (const Failure &failure) {
        showErrorBox(failure.message());
    } catch (const std::exception &exception) {
        showErrorBox(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        showErrorBox(QString());
    }
}
