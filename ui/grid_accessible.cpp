#include "ui/grid_accessible.h"

#include "ui/grid_models.h"
#include "ui/grid_view.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

namespace {
quint64 key(int row, int column)
{
    return static_cast<quint64>(static_cast<quint32>(row)) << 32 | static_cast<quint32>(column);
}

// The header view of a grid's columns (Qt::Horizontal) or rows, if it shows one.
QHeaderView* shownHeader(const QTableView* view, Qt::Orientation orientation)
{
    QHeaderView* header = orientation == Qt::Horizontal ? view->horizontalHeader() : view->verticalHeader();
    return header && !header->isHidden() ? header : nullptr;
}

// A header line as a screen reader hears it: in words where the grid draws none.
QString headerName(const QAbstractItemModel* model, int section, Qt::Orientation orientation)
{
    if (!model)
        return {};
    const QVariant heard = model->headerData(section, orientation, Qt::AccessibleTextRole);
    return heard.isValid() ? heard.toString() : model->headerData(section, orientation).toString();
}

// What a cell and a header share: an object of the grid with no children of
// its own and no QObject, placed where a model index is drawn.
class GridLeaf : public QAccessibleInterface {
public:
    explicit GridLeaf(GridView* view) : view_(view) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // On screen, where the grid draws `index`.
    QRect screenRect(const QModelIndex& index) const
    {
        const QRect cell = view_->visualRect(index);
        return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QPointer<GridView> view_;
};

// One body cell, built when a client asks for it and kept until the model changes.
class GridCell final : public GridLeaf, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    GridCell(GridView* view, int row, int column) : GridLeaf(view), row_(row), column_(column) {}

    bool isValid() const override
    {
        return view_ && view_->model() && row_ < view_->model()->rowCount() && column_ < view_->model()->columnCount();
    }
    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            const QVariant name = index().data(Qt::AccessibleTextRole);
            return name.isValid() ? name.toString() : index().data(Qt::DisplayRole).toString();
        }
        if (kind == QAccessible::Description)
            return index().data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }
    QRect rect() const override { return isValid() ? screenRect(index()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        // Not selectable: the grid's selection only marks the current cell, and
        // a reader that hears a selectable cell says "not selected" before each
        // one it passes.
        const bool enabled = index().flags() & Qt::ItemIsEnabled;
        state.focusable = enabled;
        state.disabled = !enabled;
        state.focused = view_->hasFocus() && view_->currentIndex() == index();
        state.invisible = !view_->viewport()->rect().intersects(view_->visualRect(index()));
        const QVariant check = index().data(Qt::CheckStateRole);
        if (check.isValid()) {
            state.checkable = true;
            state.checked = check.value<Qt::CheckState>() == Qt::Checked;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleActionInterface: a cell does what a click on it does; a route
    // is switched, which is what tells a screen reader it is a switch at all.
    // AT-SPI readers know a switch by an action named "toggle" in lower case;
    // Qt's own name for it, "Toggle", is what its other bridges ask for.
    QStringList actionNames() const override
    {
        if (!isValid() || !(index().flags() & Qt::ItemIsEnabled))
            return {};
        return {index().data(Qt::CheckStateRole).isValid() ? QStringLiteral("toggle") : pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (actionNames().contains(name, Qt::CaseInsensitive))
            emit view_->clicked(index());
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return actionNames().contains(name, Qt::CaseInsensitive) ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return isValid() && view_->selectionModel() && view_->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return headers(Qt::Horizontal, columnIndex()); }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return headers(Qt::Vertical, rowIndex()); }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    QModelIndex index() const { return view_->model()->index(row_, column_); }
    QList<QAccessibleInterface*> headers(Qt::Orientation orientation, int line) const
    {
        auto* grid = static_cast<GridAccessible*>(parent());
        QAccessibleInterface* header = grid ? grid->header(orientation, line) : nullptr;
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }

    int row_;
    int column_;
};

// The header of one row or column: what the grid's header view draws for it,
// as the model's header data names it.
class GridHeader final : public GridLeaf {
public:
    GridHeader(GridView* view, Qt::Orientation orientation, int line)
        : GridLeaf(view), orientation_(orientation), line_(line)
    {
    }

    bool isValid() const override
    {
        if (!view_ || !view_->model() || !shownHeader(view_, orientation_))
            return false;
        return line_ < (orientation_ == Qt::Horizontal ? view_->model()->columnCount() : view_->model()->rowCount());
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind != QAccessible::Name || !isValid())
            return {};
        return headerName(view_->model(), line_, orientation_);
    }
    // The section of the header view, all its header lines.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView* header = shownHeader(view_, orientation_);
        const int position = header->sectionViewportPosition(line_);
        const int size = header->sectionSize(line_);
        const QRect section = orientation_ == Qt::Horizontal ? QRect(position, 0, size, header->viewport()->height())
                                                             : QRect(0, position, header->viewport()->width(), size);
        return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    QAccessible::Role role() const override
    {
        return orientation_ == Qt::Horizontal ? QAccessible::ColumnHeader : QAccessible::RowHeader;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.invisible = !isValid();
        return state;
    }

private:
    Qt::Orientation orientation_;
    int line_;  // the row or column
};
} // namespace

GridAccessible::GridAccessible(GridView* view) : QAccessibleWidget(view, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    forgetCells();
}

QAccessibleInterface* GridAccessible::create(const QString&, QObject* object)
{
    if (auto* view = qobject_cast<GridView*>(object))
        return new GridAccessible(view);
    return nullptr;
}

GridView* GridAccessible::view() const
{
    return static_cast<GridView*>(widget());
}

void GridAccessible::forgetCells()
{
    for (QAccessible::Id id : std::as_const(cells_))
        QAccessible::deleteAccessibleInterface(id);
    cells_.clear();
    for (QAccessible::Id id : std::as_const(headers_))
        QAccessible::deleteAccessibleInterface(id);
    headers_.clear();
}

// The cells in view, by row and column.
GridAccessible::Span GridAccessible::inView() const
{
    Span span;
    const GridView* grid = view();
    const int rows = grid->model() ? grid->model()->rowCount() : 0;
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    if (rows == 0 || columns == 0)
        return span;
    const QRect area = grid->viewport()->rect();
    span.firstRow = grid->rowAt(area.top());
    span.firstColumn = grid->columnAt(area.left());
    if (span.firstRow < 0 || span.firstColumn < 0)
        return Span{};
    span.lastRow = grid->rowAt(area.bottom());
    span.lastColumn = grid->columnAt(area.right());
    if (span.lastRow < 0)
        span.lastRow = rows - 1;
    if (span.lastColumn < 0)
        span.lastColumn = columns - 1;
    return span;
}

// A table with no body has nothing a reader could ask its column headers of
// (clients find a column's header through a cell of that column), so its
// children are then its column headers: the empty device table still says
// what its columns are.
bool GridAccessible::onlyHeaders() const
{
    return rows() == 0 && shownHeader(view(), Qt::Horizontal);
}

int GridAccessible::childCount() const
{
    if (onlyHeaders())
        return columns();
    const Span span = inView();
    return span.width() * span.height();
}

QAccessibleInterface* GridAccessible::child(int index) const
{
    if (onlyHeaders())
        return header(Qt::Horizontal, index);
    const Span span = inView();
    if (index < 0 || index >= span.width() * span.height())
        return nullptr;
    return cellAt(span.firstRow + index / span.width(), span.firstColumn + index % span.width());
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (onlyHeaders()) {
        for (int column = 0; column < columns(); ++column) {
            if (header(Qt::Horizontal, column) == child)
                return column;
        }
        return -1;
    }
    const QAccessibleTableCellInterface* cell =
        child ? const_cast<QAccessibleInterface*>(child)->tableCellInterface() : nullptr;
    if (!cell || child->parent() != this)
        return -1;
    const Span span = inView();
    const int row = cell->rowIndex() - span.firstRow;
    const int column = cell->columnIndex() - span.firstColumn;
    if (row < 0 || row >= span.height() || column < 0 || column >= span.width())
        return -1;
    return row * span.width() + column;
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    return cellFor(view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    return cellFor(view()->currentIndex());
}

QAccessibleInterface* GridAccessible::cellFor(const QModelIndex& index) const
{
    return index.isValid() ? cellAt(index.row(), index.column()) : nullptr;
}

QAccessibleInterface* GridAccessible::header(Qt::Orientation orientation, int section) const
{
    const bool across = orientation == Qt::Horizontal;
    // A grid with no column header view has no column headers, and with no row header view no row headers.
    if (section < 0 || section >= (across ? columns() : rows()) || !shownHeader(view(), orientation))
        return nullptr;
    const quint64 at = key(across ? -1 : section, across ? section : -1);
    const auto found = headers_.constFind(at);
    if (found != headers_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* header = new GridHeader(view(), orientation, section);
    headers_.insert(at, QAccessible::registerAccessibleInterface(header));
    return header;
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rows() || column >= columns())
        return nullptr;
    const auto found = cells_.constFind(key(row, column));
    if (found != cells_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* cell = new GridCell(view(), row, column);
    cells_.insert(key(row, column), QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int GridAccessible::selectedCellCount() const
{
    return view()->selectionModel() ? static_cast<int>(view()->selectionModel()->selectedIndexes().size()) : 0;
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    if (view()->selectionModel())
        for (const QModelIndex& index : view()->selectionModel()->selectedIndexes()) {
            if (QAccessibleInterface* cell = cellFor(index))
                cells.append(cell);
        }
    return cells;
}

QString GridAccessible::columnDescription(int column) const
{
    return headerName(view()->model(), column, Qt::Horizontal);
}

QString GridAccessible::rowDescription(int row) const
{
    return headerName(view()->model(), row, Qt::Vertical);
}

int GridAccessible::columns() const
{
    return view()->model() ? view()->model()->columnCount() : 0;
}

int GridAccessible::rows() const
{
    return view()->model() ? view()->model()->rowCount() : 0;
}

// Asked by a reader that presents the table itself: its size is said then.
int GridAccessible::columnCount() const
{
    view()->readerTookTable();
    return columns();
}

int GridAccessible::rowCount() const
{
    view()->readerTookTable();
    return rows();
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // New values keep their cells, so a client that holds the focused one can be
    // told it changed; when rows and columns may mean other things, cells are
    // built again as asked for.
    const bool newValues = event->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged;
    if (!newValues)
        forgetCells();
    if (newValues && event->firstRow() == event->lastRow() && event->firstColumn() == event->lastColumn())
        return;
    // Readers keep a table's size and headers until its children change (Qt's
    // bridge passes nothing of a model change on), and would go on saying a
    // removed device's row is there.
    view()->shapeChanged();
}

void GridAccessible::renew(GridView* view)
{
    if (QAccessibleInterface* table = QAccessible::isActive() ? QAccessible::queryAccessibleInterface(view) : nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(table));
}

void GridAccessible::announceChildrenChanged(GridView* view)
{
    // The first child announced as new is what tells a reader the children changed.
    QAccessibleInterface* table = view && QAccessible::isActive() ? QAccessible::queryAccessibleInterface(view) : nullptr;
    if (QAccessibleInterface* first = table ? table->child(0) : nullptr) {
        QAccessibleEvent created(first, QAccessible::ObjectCreated);
        QAccessible::updateAccessibility(&created);
    }
}

