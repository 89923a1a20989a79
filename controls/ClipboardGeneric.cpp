// The clipboard through Qt.
#include "controls/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

void copyPlainText(const QString &text)
{
    // setText() hands the clipboard new data holding the one text format.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
