#include "controls/LimitedEdit.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <climits>

namespace {

QString withoutControls(QString text)
{
    text.removeIf([](QChar character) { return character < u' ' || character == u'\x7f'; });
    return text;
}

} // namespace

LimitedEdit::LimitedEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // Drops would bypass the limit; the edit takes text by typing and pasting only.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, &LimitedEdit::changed);
}

void LimitedEdit::setText(const QString &text)
{
    if (text != this->text())
        QLineEdit::setText(text);
}

int LimitedEdit::room(int replaced) const
{
    if (m_lengthLimit <= 0)
        return INT_MAX;
    return std::max(0, m_lengthLimit - int(text().size()) + replaced);
}

void LimitedEdit::insertWithinLimit(const QString &given)
{
    const QString text = withoutControls(given);
    qsizetype fits = std::min<qsizetype>(room(int(selectedText().size())), text.size());
    // Never half a character: a surrogate pair goes in whole or not at all.
    if (fits > 0 && fits < text.size() && text.at(fits - 1).isHighSurrogate())
        --fits;
    const QString fitting = text.left(fits);
    if (fitting.isEmpty() && !hasSelectedText())
        return;
    insert(fitting);
}

void LimitedEdit::pasteWithinLimit()
{
    if (isReadOnly())
        return;
    insertWithinLimit(QGuiApplication::clipboard()->text());
}

bool LimitedEdit::insertsText(const QKeyEvent *event)
{
    // The rule QLineEdit applies to a key that is no command of its own.
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first.category() == QChar::Other_Format) // ZWJ, ZWNJ and the like, even with Ctrl
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse
        || (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

void LimitedEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteWithinLimit();
        event->accept();
        return;
    }
    // Only typed text that would overflow the limit needs handling here.
    const QString typed = event->text();
    if (insertsText(event) && !isReadOnly() && typed.size() > room(int(selectedText().size()))) {
        insertWithinLimit(typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void LimitedEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // X11's middle-click paste of the selection.
    if (event->button() == Qt::MiddleButton && !isReadOnly()
        && QGuiApplication::clipboard()->supportsSelection()) {
        deselect();
        insertWithinLimit(QGuiApplication::clipboard()->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void LimitedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = withoutControls(event->commitString());
    const int replaced = int(selectedText().size()) + event->replacementLength();
    if (commit == event->commitString() && commit.size() <= room(replaced)) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    fitted.setCommitString(
        commit.left(room(replaced)), event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&fitted);
    event->accept();
}

void LimitedEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_popupMenu)
        showPopupMenu(event);
    else
        showStockMenu(event);
}

void LimitedEdit::showPopupMenu(const QContextMenuEvent *event)
{
    if (event->reason() == QContextMenuEvent::Mouse) {
        const bool hadFocus = hasFocus() && !m_focusedByRightPress;
        setFocus(Qt::MouseFocusReason);
        if (!hadFocus)
            selectAll();
        m_popupMenu->popup(event->globalPos());
    } else {
        m_popupMenu->popup(mapToGlobal(QPoint(0, 0)));
    }
    m_focusedByRightPress = false;
}

void LimitedEdit::showStockMenu(const QContextMenuEvent *event)
{
    // The stock menu's Paste goes through QLineEdit::paste(), which knows nothing of our
    // limit; route it through ours.
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The item is told by what it runs, not by its caption or shortcut, which depend on the
    // language and on whether the theme shows shortcuts in menus. Qt connects it by name.
    for (QAction *action : menu->actions()) {
        if (disconnect(action, &QAction::triggered, this, &QLineEdit::paste)
            || disconnect(action, SIGNAL(triggered()), this, SLOT(paste())))
            connect(action, &QAction::triggered, this, &LimitedEdit::pasteWithinLimit);
    }
    menu->popup(event->globalPos());
}

void LimitedEdit::focusInEvent(QFocusEvent *event)
{
    m_focusedByRightPress = event->reason() == Qt::MouseFocusReason
        && (QGuiApplication::mouseButtons() & Qt::RightButton);
    QLineEdit::focusInEvent(event);
}

void LimitedEdit::focusOutEvent(QFocusEvent *event)
{
    m_focusedByRightPress = false;
    QLineEdit::focusOutEvent(event);
}
