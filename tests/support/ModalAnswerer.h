// Answers the modal boxes a test provokes, recording what they showed.
#pragma once

#include <QIcon>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// While it lives, every QMessageBox that becomes the active modal widget is recorded and
// closed with its default answer (or handed to a custom answer).
class ModalAnswerer : public QObject {
public:
    using Answer = std::function<void(QWidget *modal)>;

    explicit ModalAnswerer(Answer answer = {});
    ~ModalAnswerer() override;

    const QList<ShownBox> &boxes() const { return m_boxes; }
    QStringList texts() const;
    // Widgets other than message boxes that were answered (dialogs of the program).
    int otherModals() const { return m_otherModals; }

private:
    void poll();

    Answer m_answer;
    QTimer m_timer;
    QList<ShownBox> m_boxes;
    int m_otherModals = 0;
};
