#include "base/BaseGrid.h"

#include "base/BaseList.h"
#include "base/Cp1251.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include <algorithm>

// A table model over the list; no item objects, each cell decoded when it is shown.
class BaseGridModel : public QAbstractTableModel {
public:
    BaseGridModel(BaseList &list, QObject *parent)
        : QAbstractTableModel(parent)
        , m_list(list)
    {
    }

    int firstRow() const { return m_list.titleRowFixed() ? 1 : 0; }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_list.RowCount() - firstRow();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
            return {};
        return Cp1251::decode(m_list.cellText(index.column(), index.row() + firstRow()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return Cp1251::decode(m_list.cellText(section, 0));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void addCurrent(const QString &codeFieldText)
    {
        const int end = rowCount();
        beginInsertRows({}, end, end);
        m_list.addCurrent(codeFieldText);
        endInsertRows();
    }
    void deleteRow(int gridRow)
    {
        const int modelRow = gridRow - firstRow();
        if (modelRow < 0 || modelRow >= rowCount()) {
            m_list.DeleteBaseRow(gridRow);
            return;
        }
        beginRemoveRows({}, modelRow, modelRow);
        m_list.DeleteBaseRow(gridRow);
        endRemoveRows();
    }

private:
    BaseList &m_list;
};

namespace {

// No cell shows more than this many characters, however long its entry.
constexpr qsizetype VisibleCharacters = 256;

// Cells are painted whole by the grid, never by the style's item drawing.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(BaseGrid &grid)
        : QStyledItemDelegate(&grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const int row = index.row() + (m_grid.list().titleRowFixed() ? 1 : 0);
        m_grid.paintCell(*painter, index.column(), row, option.rect);
    }

private:
    const BaseGrid &m_grid;
};

// The fixed title row, drawn by the grid like any of its cells.
class TitleRow : public QHeaderView {
public:
    explicit TitleRow(BaseGrid &grid)
        : QHeaderView(Qt::Horizontal, &grid)
        , m_grid(grid)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Right of the last column the grid shows its cell colour, not a header's face.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
        for (int section = 0; section < count(); ++section) {
            const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
            paintSection(&painter, rect, section);
        }
    }
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        const QRect cell = rect.adjusted(0, 0, -BaseGrid::GridLineWidth, -BaseGrid::GridLineWidth);
        m_grid.paintCell(*painter, logicalIndex, 0, cell);
        painter->save();
        painter->setPen(QColor(style()->styleHint(QStyle::SH_Table_GridLineColor, nullptr, this)));
        painter->drawLine(rect.topRight(), rect.bottomRight());
        painter->drawLine(rect.bottomLeft(), rect.bottomRight());
        painter->restore();
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        m_grid.titleRowDoubleClicked(event->button());
        event->accept();
    }

private:
    BaseGrid &m_grid;
};

} // namespace

BaseGrid::BaseGrid(BaseList &list, QWidget *parent)
    : QTableView(parent)
    , m_list(list)
    , m_model(new BaseGridModel(list, this))
{
    setModel(m_model);
    setItemDelegate(new CellDelegate(*this));
    setHorizontalHeader(new TitleRow(*this));
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setFixedHeight(DefaultRowHeight + GridLineWidth);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setDefaultSectionSize(DefaultRowHeight + GridLineWidth);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    reload();
}

int BaseGrid::gridRow(int modelRow) const
{
    return modelRow + m_model->firstRow();
}

int BaseGrid::modelRow(int gridRow) const
{
    return gridRow - m_model->firstRow();
}

void BaseGrid::reload()
{
    changeList([] {});
}

void BaseGrid::changeList(const std::function<void()> &change)
{
    m_model->beginReset();
    const auto show = qScopeGuard([this] {
        m_model->endReset();
        horizontalHeader()->setVisible(m_list.titleRowFixed());
        for (int column = 0; column < 2; ++column)
            setColumnWidth(column, m_list.columnWidth(column) + GridLineWidth);
        showCurrentRow();
    });
    change();
}

void BaseGrid::addCurrent(const QString &codeFieldText)
{
    m_model->addCurrent(codeFieldText);
}

void BaseGrid::deleteRow(int row)
{
    // The view moves its current index while the row goes; the list's current row is the
    // one that counts (it keeps its index, or becomes the new last row).
    const int current = m_list.currentRow();
    m_model->deleteRow(row);
    m_list.setCurrentRow(current);
    showCurrentRow();
    viewport()->update();
}

void BaseGrid::showCurrentRow()
{
    const QModelIndex current = m_model->index(modelRow(m_list.currentRow()), 0);
    selectionModel()->setCurrentIndex(
        current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(current);
}

void BaseGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_list.setCurrentRow(gridRow(current.row()));
    // The whole row shows the change: its swatch may fall back to the highlight colour.
    viewport()->update();
}

QString BaseGrid::visibleText(int column, int row) const
{
    // Windows-1251 is one byte a character, so the prefix is cut in bytes.
    const QByteArrayView text = m_list.cellText(column, row);
    return Cp1251::decode(text.first(std::min(text.size(), VisibleCharacters)));
}

void BaseGrid::paintCell(QPainter &painter, int column, int row, const QRect &rect) const
{
    const QPalette &colors = palette();
    painter.save();
    painter.setFont(font());
    QColor brush = colors.color(QPalette::Base);
    QColor text = colors.color(QPalette::Text);
    if (row == m_list.currentRow()) {
        brush = colors.color(QPalette::Highlight);
        text = colors.color(QPalette::HighlightedText);
    } else if (row == 0 && m_list.titleRowFixed()) {
        brush = colors.color(QPalette::Button);
        text = colors.color(QPalette::ButtonText);
    }
    painter.fillRect(rect, brush);
    painter.setPen(text);
    painter.setBrush(brush);
    const QString cellText = visibleText(column, row);
    painter.setClipRect(rect);
    painter.drawText(
        rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cellText);
    painter.setClipping(false);
    if (m_drawCell) {
        // What the handler draws past the cell is covered by the next cell, or by the
        // background right of the last column, so the cell is its limit.
        painter.setClipRect(rect);
        m_drawCell(painter, column, row, rect);
    }
    painter.restore();
}

void BaseGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!hasFocus())
        return;
    const int current = modelRow(m_list.currentRow());
    if (current < 0)
        return;
    const QRect first = visualRect(m_model->index(current, 0));
    const QRect last = visualRect(m_model->index(current, 1));
    // A dotted rectangle around the whole row, whatever the style would draw.
    const QRect row = first.united(last);
    QPainter painter(viewport());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(palette().color(QPalette::Text), Qt::Dense4Pattern));
    painter.drawRect(row.left(), row.top(), row.width(), 1);
    painter.drawRect(row.left(), row.bottom(), row.width(), 1);
    painter.drawRect(row.left(), row.top(), 1, row.height());
    painter.drawRect(row.right(), row.top(), 1, row.height());
}

void BaseGrid::titleRowDoubleClicked(Qt::MouseButton button)
{
    // The entry that is current is selected, as from the list itself.
    if (button == Qt::LeftButton)
        Q_EMIT listDoubleClicked();
}

void BaseGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first click has made the entry current already; the double click selects it.
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT listDoubleClicked();
}
