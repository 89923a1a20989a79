/*
 * An application-wide filter swallows key presses aimed at any widget of the menu bar's window
 * whose key combination is a shortcut of a menu item.
 */
#include "controls/MenuShortcuts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace {

bool bearsShortcut(const QList<QAction *> &actions, const QKeySequence &pressed)
{
    for (const QAction *action : actions) {
        if (action->shortcuts().contains(pressed))
            return true;
        // Submenus are searched recursively, so items at any depth count.
        if (const QMenu *menu = action->menu(); menu && bearsShortcut(menu->actions(), pressed))
            return true;
    }
    return false;
}

} // namespace

MenuShortcuts::MenuShortcuts(QMenuBar *menuBar)
    : QObject(menuBar)
    , m_menuBar(menuBar)
{
    // The key goes to the focused control, not to the menu bar: watch them all.
    QCoreApplication::instance()->installEventFilter(this);
}

bool MenuShortcuts::isMenuShortcut(const QKeyEvent *event) const
{
    return bearsShortcut(m_menuBar->actions(), QKeySequence(event->keyCombination()));
}

bool MenuShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the press, so the focused control never receives it.
    return event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_menuBar->window()
        && isMenuShortcut(static_cast<QKeyEvent *>(event));
}
