/*
 * Checks every 5 ms for the active modal widget. A visible QMessageBox is recorded, then answered
 * by the custom answer, or else by its default button, or else by its first button, or else
 * closed. Other modal widgets are only handed to a custom answer and counted. A box still open
 * after its answer is recorded again on the next tick.
 */
#include "tests/support/ModalAnswerer.h"

#include <QApplication>
#include <QPushButton>

ModalAnswerer::ModalAnswerer(Answer answer)
    : m_answer(std::move(answer))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(5);
}

ModalAnswerer::~ModalAnswerer() = default;

QStringList ModalAnswerer::texts() const
{
    QStringList result;
    for (const ShownBox &box : m_boxes)
        result << box.text;
    return result;
}

void ModalAnswerer::poll()
{
    // A hidden modal is skipped until it shows, so nothing is answered before it appears.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        m_boxes.append({ box->windowTitle(), box->text(), box->icon() });
        if (m_answer) {
            m_answer(box);
        } else if (QAbstractButton *button = box->defaultButton()) {
            button->click();
        } else if (!box->buttons().isEmpty()) {
            box->buttons().constFirst()->click();
        } else {
            box->close();
        }
        return;
    }
    if (m_answer) {
        ++m_otherModals;
        m_answer(modal);
    }
}
