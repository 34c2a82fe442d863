/*
 * Paints the cells of the routing matrix and the device table from their typed cell values alone,
 * so the item delegates (body cells) and the header views and corner (header cells) share one
 * painter per grid. Each paint call fills the cell's ground first (selection, body or header
 * grey), then its content: an image, a slot's colour, or text cut to fit with an ellipsis. The
 * delegates add a focus frame over the current cell. Device colours are kept as 0xBBGGRR words and
 * turned into QColor here.
 */
#include "ui/grid_painting.h"

#include "ui/grid_headers.h"
#include "ui/grid_view.h"

#include <QPainter>

#include <algorithm>

// Red is the low byte and blue the third: 0x00336699 gives red 0x99, green 0x66, blue 0x33; the
// top byte is ignored.
QColor colorFromTable(std::uint32_t bbggrr)
{
    return QColor(bbggrr & 0xFF, (bbggrr >> 8) & 0xFF, (bbggrr >> 16) & 0xFF);
}

// The inverse of colorFromTable; alpha is dropped and the top byte is always zero.
std::uint32_t colorToTable(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8
        | static_cast<std::uint32_t>(color.blue()) << 16;
}

namespace {
// A name too long for the room it has ends in an ellipsis; the whole name is in
// the cell's tooltip. One that fits is drawn as it is.
QString fitted(const QPainter& painter, const QString& text, int room)
{
    // A negative room is clamped to 0 before eliding.
    return painter.fontMetrics().horizontalAdvance(text) <= room
        ? text : painter.fontMetrics().elidedText(text, Qt::ElideRight, std::max(room, 0));
}

// Text with an opaque ground of the cell's fill colour, its box's top-left at
// `at`, in at most `room` pixels.
void drawOpaqueText(QPainter& painter, const QPoint& at, const QString& whole, const QColor& ground, int room)
{
    const QString text = fitted(painter, whole, room);
    // The bounding rect's top-left lies above the baseline, often at a negative y, so it is moved
    // to the origin; `at` then becomes the top-left of the text box itself.
    const QRect box = painter.fontMetrics().boundingRect(text).translated(-painter.fontMetrics().boundingRect(text).topLeft());
    const QRect placed = box.translated(at);
    // Only the text's box gets the ground; an invalid colour leaves the cell's existing fill
    // showing.
    if (ground.isValid())
        painter.fillRect(placed, ground);
    painter.drawText(placed, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

QColor slotColor(const ColorTable* colors, int slot)
{
    // A null table, slot -1 (none) or a slot past kColorCount gives an invalid colour, which
    // callers read as no fill.
    if (!colors || slot < 0 || slot >= kColorCount)
        return {};
    return colorFromTable((*colors)[static_cast<std::size_t>(slot)]);
}

// The current cell of a focused grid: a frame that shows on any fill and mark.
void paintFocusFrame(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setPen(QPen(Qt::black, 1));
    // A black outer line and a yellow inner one, so at least one contrasts with any fill.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(0xFF, 0xD8, 0x00), 2));
    painter.drawRect(rect.adjusted(2, 2, -2, -2));
    painter.restore();
}
} // namespace

QColor textColorOn(const QColor& fill)
{
    if (!fill.isValid())
        return Qt::white;
    // Weighted brightness: yellow (255,255,0) gives 225, above 150, so black text; blue (0,0,255)
    // gives 29, so white.
    const int brightness = (299 * fill.red() + 587 * fill.green() + 114 * fill.blue()) / 1000;
    return brightness > kLightFill ? QColor(Qt::black) : QColor(Qt::white);
}

void paintMatrixCell(QPainter& painter, const QRect& rect, const MatrixCell& cell, bool selected,
                     const MatrixPaintStyle& style)
{
    using Kind = MatrixCell::Kind;
    // Selection overrides both the body and the header ground.
    painter.fillRect(rect, selected ? style.selection : cell.kind == Kind::Route ? GridColors::kMatrixBody : GridColors::kHeader);
    // Logo and route cells return before any text is drawn.
    if (cell.kind == Kind::Logo) {
        painter.drawImage(rect.topLeft(), style.logo);
        return;
    }
    if (cell.kind == Kind::Route) {
        if (cell.on)
            painter.drawImage(rect.topLeft(), style.routeMark);
        return;
    }
    if (cell.text.isEmpty())
        return;
    // Router cells always sit on black; a device cell without a valid slot colour keeps the header
    // grey and gets white text.
    const QColor fill = cell.kind == Kind::RouterName || cell.kind == Kind::RouterPort ? QColor(Qt::black)
                                                                                       : slotColor(style.colors, cell.deviceSlot);
    if (fill.isValid())
        painter.fillRect(rect, fill);

    painter.save();
    // The clip keeps the offset text and its ground inside the cell.
    painter.setClipRect(rect);
    painter.setFont(style.font);
    painter.setPen(textColorOn(fill));
    switch (cell.placement) {
    case MatrixCell::Placement::Across:
        drawOpaqueText(painter, rect.topLeft() + QPoint(2, 2), cell.text, fill, rect.width() - 2);
        break;
    case MatrixCell::Placement::Name:
        drawOpaqueText(painter, rect.topLeft() + QPoint(4, 10), cell.text, fill, rect.width() - 4);
        break;
    case MatrixCell::Placement::Vertical:
        // Reads bottom to top: the unrotated box's top-left sits near the bottom-left corner.
        painter.translate(rect.left() + 4, rect.bottom() + 1 - 5);
        painter.rotate(-90);
        // After the -90° turn the x axis points up the cell, so the room is taken from the height:
        // a 100-pixel-high cell leaves 95.
        drawOpaqueText(painter, QPoint(0, 0), cell.text, fill, rect.height() - 5);
        break;
    case MatrixCell::Placement::None:
        break;
    }
    painter.restore();
}

void paintDeviceCell(QPainter& painter, const QRect& rect, const DeviceCell& cell, bool selected,
                     const DevicePaintStyle& style)
{
    painter.fillRect(rect, selected ? style.selection
                                    : cell.kind == DeviceCell::Kind::Header ? GridColors::kHeader : GridColors::kDeviceBody);
    // Text is drawn before the colour and wastebasket, so a Color cell's fill covers any text it
    // has.
    if (!cell.text.isEmpty()) {
        painter.save();
        painter.setClipRect(rect);
        painter.setFont(style.font);
        painter.setPen(Qt::white);
        painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         fitted(painter, cell.text, rect.width() - 2));
        painter.restore();
    }
    if (cell.kind == DeviceCell::Kind::Color) {
        const QColor color = slotColor(style.colors, cell.deviceSlot);
        if (color.isValid())
            painter.fillRect(rect, color);
    } else if (cell.kind == DeviceCell::Kind::Remove) {
        painter.drawImage(rect.topLeft(), style.wastebasket);
    }
}

void MatrixDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The typed cell is read on each paint; the model's display text is not used here.
    paintMatrixCell(*painter, option.rect, model_.cell(index.row(), index.column()),
                    option.state & QStyle::State_Selected, style_);
    // The frame is drawn after the cell so that it lies over the fill and the mark.
    if (option.state & QStyle::State_HasFocus)
        paintFocusFrame(*painter, option.rect);
}

void DeviceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintDeviceCell(*painter, option.rect, model_.cell(index.row(), index.column()),
                    option.state & QStyle::State_Selected, style_);
    if (option.state & QStyle::State_HasFocus)
        paintFocusFrame(*painter, option.rect);
}

void giveMatrixHeaders(GridView& view, const RoutingMatrixModel& model, const MatrixPaintStyle& style)
{
    using L = MatrixLayout;
    const std::vector<int> heights(L::kHeaderRowHeights.begin(), L::kHeaderRowHeights.end());
    const std::vector<int> widths(L::kHeaderColumnWidths.begin(), L::kHeaderColumnWidths.end());
    // The lambdas hold model and style by reference, so both must outlive the header views.
    const auto paintHeader = [&model, &style](Qt::Orientation orientation) {
        return [&model, &style, orientation](QPainter& painter, const QRect& cell, int section, int line) {
            paintMatrixCell(painter, cell, model.headerCell(orientation, section, line), false, style);
        };
    };
    view.setHeaders(new GridHeaderView(Qt::Horizontal, heights, paintHeader(Qt::Horizontal)),
                    new GridHeaderView(Qt::Vertical, widths, paintHeader(Qt::Vertical)),
                    new GridCorner(heights, widths, [&style](QPainter& painter, const QRect& cell, int row, int column) {
                        paintMatrixCell(painter, cell, RoutingMatrixModel::cornerCell(row, column), false, style);
                    }, nullptr));
}

void giveDeviceCaptions(GridView& view, const DeviceTableModel& model, const DevicePaintStyle& style, int height)
{
    // A single caption line of `height`; null is passed for the row header, so rows get no header.
    view.setHeaders(new GridHeaderView(Qt::Horizontal, {height}, [&model, &style](QPainter& painter, const QRect& cell, int section, int) {
        paintDeviceCell(painter, cell, model.headerCell(section), false, style);
    }), nullptr);
}
