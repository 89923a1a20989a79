// A window with the main window's controls and no logic: the start-up yardstick. Its controls
// show as the main window's do, in the form's font and with the bold code and component fields,
// since every face a window shows is loaded before it appears.
#include "controls/FormFont.h"

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare 1.6"));
    window.setFont(formFont());
    QFont fieldFont = formFont();
    fieldFont.setBold(true);
    auto *client = new QWidget(&window);
    client->setFixedSize(247, 239);
    window.setCentralWidget(client);
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("Меню"));
    QMenu *base = menu->addMenu(QStringLiteral("База цветов"));
    base->addAction(QStringLiteral("Добавить текущий"));
    base->addAction(QStringLiteral("Просмотр базы"));
    menu->addAction(QStringLiteral("О программе"));
    menu->addAction(QStringLiteral("Выход"));

    (new QLabel(QStringLiteral("web-цвет:"), client))->move(10, 2);
    auto *code = new QLineEdit(client);
    code->setGeometry(10, 18, 81, 21);
    code->setFont(fieldFont);
    code->setText(QStringLiteral("000000"));
    (new QPushButton(client))->setGeometry(16, 48, 33, 25);
    (new QPushButton(client))->setGeometry(56, 48, 33, 25);
    (new QFrame(client))->setGeometry(118, 18, 111, 45);
    auto *group = new QGroupBox(QStringLiteral("Составляющие цвета"), client);
    group->setGeometry(8, 80, 233, 153);
    const QString names[]
        = { QStringLiteral("Красный"), QStringLiteral("Зелёный"), QStringLiteral("Синий") };
    for (int row = 0; row < 3; ++row) {
        (new QLabel(names[row], group))->move(10, 20 + 42 * row);
        auto *slider = new QSlider(Qt::Horizontal, group);
        slider->setGeometry(5, 35 + 42 * row, 166, 25);
        slider->setRange(0, 255);
        slider->setTickPosition(QSlider::TicksBelow);
        auto *field = new QLineEdit(group);
        field->setGeometry(180, 30 + 42 * row, 41, 21);
        field->setFont(fieldFont);
        field->setText(QStringLiteral("0"));
    }
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    window.show();
    return application.exec();
}
