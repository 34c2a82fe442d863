#include "ui/grid_view.h"

#include "ui/grid_accessible.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionRange>
#include <QTimer>

GridView::GridView(QWidget* parent) : QTableView(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(&GridAccessible::create);
        return true;
    }();
    (void)installed;
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &GridView::settled);
}

GridView* GridView::make(QWidget* parent, QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                         const QColor& background)
{
    auto* view = new GridView(parent);
    view->setModel(model);
    view->setItemDelegate(delegate);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Sized to its content where the window has room, so bars appear only for a
    // configuration larger than that; the current cell is always scrolled into view.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setAutoScroll(true);
    // Tab leaves the grid; the arrows, Home and End move inside it.
    view->setTabKeyNavigation(false);
    view->setFrameShape(QFrame::NoFrame);
    view->setShowGrid(true);
    view->setWordWrap(false);
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, background);
    palette.setColor(QPalette::Mid, QColor(0x18, 0x18, 0x18));
    view->setPalette(palette);
    // Sections include the 1-pixel grid line; the cell itself keeps the designed size.
    view->horizontalHeader()->setMinimumSectionSize(1);
    view->verticalHeader()->setMinimumSectionSize(1);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return view;
}

void GridView::setHeaders(QHeaderView* across, QHeaderView* down, QWidget* corner)
{
    // The sections are the grid's columns and rows: their sizes are set on the
    // headers given, after this.
    if (across) {
        setHorizontalHeader(across);
        across->show();
    }
    if (down) {
        setVerticalHeader(down);
        down->show();
    }
    setCornerButtonEnabled(false);
    delete corner_;
    corner_ = corner;
    if (corner_) {
        corner_->setParent(this);
        corner_->show();
    }
    updateGeometries();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    if (!corner_)
        return;
    const QRect body = viewport()->geometry();
    const int width = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    const int height = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
    corner_->setGeometry(body.left() - width, body.top() - height, width, height);
    corner_->raise();
}

namespace {
GridAccessible* accessibleGrid(GridView* view)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    return face && face->tableInterface() ? static_cast<GridAccessible*>(face) : nullptr;
}
} // namespace

void GridView::announceCurrent()
{
    if (!QAccessible::isActive() || !hasFocus())
        return;
    GridAccessible* grid = accessibleGrid(this);
    QAccessibleInterface* cell = grid ? grid->cellFor(currentIndex()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(grid->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QAbstractItemView::currentChanged(current, previous);
    if (settle_.isActive())
        settle_.start();
    else
        announceCurrent();
}

// Qt's table would announce the selection by its place in the whole table too.
void GridView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QAbstractItemView::selectionChanged(selected, deselected);
}

void GridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QTableView::dataChanged(topLeft, bottomRight, roles);
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !QItemSelectionRange(topLeft, bottomRight).contains(current))
        return;
    GridAccessible* grid = accessibleGrid(this);
    QAccessibleInterface* cell = grid ? grid->cellFor(current) : nullptr;
    if (!cell)
        return;
    // Clients that keep the cell's name refresh it; one in focus is re-read.
    QAccessibleEvent renamed(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    if (cell->state().checkable && topLeft == bottomRight) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent switched(cell, changed);
        QAccessible::updateAccessibility(&switched);
    }
}

void GridView::focusInEvent(QFocusEvent* event)
{
    // Qt announces the focus after this handler, of the object it asks for then.
    tableUnheard_ = staleForReaders_;
    if (staleForReaders_) {
        staleForReaders_ = false;
        GridAccessible::renew(this);
    }
    QTableView::focusInEvent(event);
    settle_.start();
}

void GridView::settled()
{
    // A reader slower than the window may have put itself on the table as it
    // took the focus back from a window that is gone, without presenting it
    // (Orca does): it is given the table once more, as a new object, and the
    // current cell once it has taken that in.
    if (std::exchange(tableUnheard_, false) && QAccessible::isActive() && hasFocus()) {
        GridAccessible::renew(this);
        QAccessibleEvent event(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        settle_.start();
        return;
    }
    announceCurrent();
}

void GridView::readerTookTable()
{
    if (!settle_.isActive())
        return;
    settle_.stop();
    tableUnheard_ = false;
    // Not while the reader's question is being answered.
    QMetaObject::invokeMethod(this, &GridView::announceCurrent, Qt::QueuedConnection);
}

void GridView::shapeChanged()
{
    if (!hasFocus())
        staleForReaders_ = true;
    QMetaObject::invokeMethod(
        this, [grid = QPointer<GridView>(this)] { GridAccessible::announceChildrenChanged(grid); },
        Qt::QueuedConnection);
}
