// The list control of the colour base window: a two-column string grid over a BaseList.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>

class BaseList;
class BaseGridModel;

// Rows and columns counted as the grid counts them: row 0 is the title row. While the title
// row is fixed it is shown as the horizontal header, so it stays in place and cannot be
// selected; once it is not, it is the model's first row like any other.
//
// Every cell is painted in two steps: the grid's own drawing (brush and text chosen from the
// row's state), then the owner-draw handler, which may paint the cell over completely.
class BaseGrid : public QTableView {
    Q_OBJECT
public:
    using DrawCell = std::function<void(QPainter &canvas, int column, int row, const QRect &rect)>;

    static constexpr int DefaultRowHeight = 18;
    static constexpr int GridLineWidth = 1;

    BaseGrid(BaseList &list, QWidget *parent = nullptr);

    BaseList &list() const { return m_list; }
    void setDrawCell(DrawCell drawCell) { m_drawCell = std::move(drawCell); }

    // Shows the list as it now stands: rows, title row, column widths, current row.
    void reload();
    // Runs a change that may touch every row (a load, a merge) and then shows the list as
    // it stands, also when the change throws. The view is told once, however many rows change.
    void changeList(const std::function<void()> &change);
    // BaseList::addCurrent(text), shown at once.
    void addCurrent(const QString &codeFieldText);
    // BaseList::DeleteBaseRow(row), shown at once; the current row keeps its index or
    // becomes the new last row, and is scrolled into view.
    void deleteRow(int row);

    // A cell's text as far as a cell can show it: long entries are cut well past any width.
    QString visibleText(int column, int row) const;

    // The grid's own drawing of one cell, followed by the owner-draw handler.
    void paintCell(QPainter &painter, int column, int row, const QRect &rect) const;
    // A double click on the fixed title row, which its header receives in the list's place:
    // with the left button it selects as one on the list does.
    void titleRowDoubleClicked(Qt::MouseButton button);

Q_SIGNALS:
    // A double click with the left button anywhere on the list, the title row included.
    void listDoubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    // The list has no type-ahead: keys other than the arrows move nothing.
    void keyboardSearch(const QString &) override { }

private:
    int gridRow(int modelRow) const;
    int modelRow(int gridRow) const;
    void showCurrentRow();

    BaseList &m_list;
    BaseGridModel *m_model;
    DrawCell m_drawCell;
};
