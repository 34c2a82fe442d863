/*
 * Two table models over a ConfigImage, both built on GridModel. RoutingMatrixModel is a square
 * matrix whose lines are laid out by MatrixLayout from the total port count: a router line, then
 * every device port. Inside the callback passed to refill, it caches each device's name and
 * identity key, a flat port list and an on/off flag per route. DeviceTableModel shows one row per
 * device in six fixed columns. Each model serves the standard roles and also offers cell and
 * headerCell descriptions for painting, and keys that name a line or row by the device's identity.
 */
#include "ui/grid_models.h"

#include "config/device_name.h"
#include "ui/grid_painting.h"
#include "text/texts.h"

#include <array>
#include <optional>

namespace {
// The device table's columns in order: the caption row's text (none over the
// wastebasket) and the designed width of the cell, without its grid line.
struct DeviceColumn {
    std::optional<Text> caption;
    int width;
};
// The entry at each index must match the model's column constants; the static_asserts below make a
// reordering that breaks kNameColumn, kColorColumn or kRemoveColumn fail to compile instead of
// mislabelling a column.
constexpr std::array<DeviceColumn, DeviceTableModel::kColumns> kDeviceColumns = {{
    {Text::HeaderVidPid, 63},
    {Text::HeaderDevice, 126},
    {Text::HeaderSerial, 69},
    {Text::HeaderPorts, 51},
    {Text::HeaderColor, 39},
    {std::nullopt, 28},
}};
static_assert(kDeviceColumns[DeviceTableModel::kNameColumn].caption == Text::HeaderDevice);
static_assert(kDeviceColumns[DeviceTableModel::kColorColumn].caption == Text::HeaderColor);
static_assert(!kDeviceColumns[DeviceTableModel::kRemoveColumn].caption);

// A device as it is known apart from the others; two alike share it.
std::string deviceKey(const DeviceEntry& device)
{
    // Numbers are written in decimal and joined with ':', so vendor 1, product 2, serial 3 and
    // name "Pad" give "1:2:3:Pad".
    return std::to_string(device.vendorId) + ':' + std::to_string(device.productId) + ':'
        + std::to_string(device.serialNumber) + ':' + device.deviceName;
}
} // namespace

RoutingMatrixModel::RoutingMatrixModel(const ConfigImage& image, QObject* parent)
    : GridModel(parent), image_(image)
{
}

void RoutingMatrixModel::rebuild()
{
    // Both sizes are known before anything changes: the old one from the current layout, the new
    // one from a temporary layout over the image's current port count.
    const int oldSize = layout_.size();
    const int ports = image_.totalPorts();
    const int newSize = MatrixLayout(ports).size();
    refill(oldSize, newSize, oldSize, newSize, [&] {
        layout_ = MatrixLayout(ports);
        const int n = image_.deviceCount();
        ports_.clear();
        names_.assign(static_cast<std::size_t>(n), QString());
        deviceKeys_.assign(static_cast<std::size_t>(n), std::string());
        for (int d = 0; d < n; ++d) {
            const DeviceEntry e = image_.device(d);
            names_[static_cast<std::size_t>(d)] = decodeDeviceName(e.deviceName);
            deviceKeys_[static_cast<std::size_t>(d)] = deviceKey(e);
            for (int k = 0; k < e.ports(); ++k)
                ports_.push_back({d, k + 1, k == 0});
        }
        const std::size_t side = static_cast<std::size_t>(ports) + 1;
        // The flags are sized (ports + 1) squared, for example 25 for 4 ports, and all are cleared
        // before each route that the image reports is set.
        on_.assign(side * side, false);
        image_.forEachRoute([&](const Route& route) { on_[routeIndex(route)] = true; });
    });
}

void RoutingMatrixModel::switchRoute(const Route& route)
{
    // Endpoints outside kRouter to ports - 1 are ignored, which keeps routeIndex within the flags.
    if (route.source < Route::kRouter || route.source >= layout_.ports() || route.destination < Route::kRouter
        || route.destination >= layout_.ports())
        return;
    // The state is read back from the image instead of toggled, so a repeated call still leaves
    // the matrix matching the image.
    on_[routeIndex(route)] = image_.routeOn(route);
    const QModelIndex cell = index(MatrixLayout::lineOf(route.source), MatrixLayout::lineOf(route.destination));
    emit dataChanged(cell, cell);
}

std::string RoutingMatrixModel::lineKey(int line) const
{
    const int endpoint = MatrixLayout::endpointAt(line);
    // Lines before the first port line, and lines past the port list, are keyed by their number as
    // "line N".
    if (line < MatrixLayout::kFirstPortLine || endpoint >= static_cast<int>(ports_.size()))
        return "line " + std::to_string(line);
    const Port& port = ports_[static_cast<std::size_t>(endpoint)];
    return deviceKeys_[static_cast<std::size_t>(port.device)] + " port " + std::to_string(port.number);
}

void RoutingMatrixModel::colorChanged(int slot)
{
    // Collects the first and last lines holding the ports of device slot `slot`; a slot with no
    // ports emits nothing.
    int first = -1;
    int last = -1;
    for (std::size_t endpoint = 0; endpoint < ports_.size(); ++endpoint) {
        if (ports_[endpoint].device != slot)
            continue;
        const int line = MatrixLayout::lineOf(static_cast<int>(endpoint));
        first = first < 0 ? line : first;
        last = line;
    }
    if (first < 0)
        return;
    // A device's ports are consecutive lines: its names beside its rows and above its columns.
    emit headerDataChanged(Qt::Vertical, first, last);
    emit headerDataChanged(Qt::Horizontal, first, last);
}

MatrixCell RoutingMatrixModel::cell(int row, int column) const
{
    MatrixCell c;
    const std::optional<Route> route = layout_.routeAt(row, column);
    if (!route)
        return c;
    c.kind = MatrixCell::Kind::Route;
    c.route = *route;
    c.on = on_[routeIndex(*route)];
    if (c.on)
        c.text = QStringLiteral("X");
    return c;
}

MatrixCell RoutingMatrixModel::headerCell(Qt::Orientation orientation, int section, int line) const
{
    using L = MatrixLayout;
    MatrixCell c;
    // Out-of-range sections or lines get a default cell.
    if (section < 0 || section >= layout_.size() || line < 0 || line >= L::kHeaderLines)
        return c;
    // The sources' names run across their rows, the destinations' read upwards.
    const bool sources = orientation == Qt::Vertical;
    c.placement = sources ? (line == L::kNameHeader ? MatrixCell::Placement::Name : MatrixCell::Placement::Across)
                          : MatrixCell::Placement::Vertical;
    if (section == L::kRouterLine) {
        // The router line's name header reads "MIDI", and its port header reads "In" beside rows
        // and "Out" above columns.
        c.kind = line == L::kNameHeader ? MatrixCell::Kind::RouterName : MatrixCell::Kind::RouterPort;
        c.text = line == L::kNameHeader ? QStringLiteral("MIDI") : sources ? QStringLiteral("In") : QStringLiteral("Out");
        return c;
    }
    const Port& port = ports_[static_cast<std::size_t>(L::endpointAt(section))];
    c.deviceSlot = port.device;
    if (line == L::kPortHeader) {
        c.kind = MatrixCell::Kind::PortName;
        c.text = QStringLiteral("%1 %2").arg(sources ? QStringLiteral("In") : QStringLiteral("Out")).arg(port.number);
    } else if (port.firstOfDevice) {
        c.kind = MatrixCell::Kind::DeviceName;
        c.text = names_[static_cast<std::size_t>(port.device)];
    }
    return c;
}

MatrixCell RoutingMatrixModel::cornerCell(int rowLine, int columnLine)
{
    MatrixCell c;
    // Only the corner cell where both name header lines meet holds the logo; every other corner
    // cell is a default cell.
    if (rowLine == MatrixLayout::kNameHeader && columnLine == MatrixLayout::kNameHeader)
        c.kind = MatrixCell::Kind::Logo;
    return c;
}

QString RoutingMatrixModel::sourceName(int source) const
{
    return portName(image_, source, PortSide::Source);
}

QString RoutingMatrixModel::destinationName(int destination) const
{
    return portName(image_, destination, PortSide::Destination);
}

QString RoutingMatrixModel::routeName(const Route& route) const
{
    // For example, source "Pad In 1" and destination "Synth Out 2" give "Pad In 1 → Synth Out 2".
    return QStringLiteral("%1 → %2").arg(sourceName(route.source), destinationName(route.destination));
}

int RoutingMatrixModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : layout_.size();
}

int RoutingMatrixModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : layout_.size();
}

QVariant RoutingMatrixModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column()).text;
    case Qt::ToolTipRole: {
        // A scrolled matrix hides the names of the route cells: they are whole under the pointer.
        const MatrixCell c = cell(index.row(), index.column());
        return c.kind == MatrixCell::Kind::Route ? QVariant(routeName(c.route)) : QVariant();
    }
    case Qt::CheckStateRole: {
        // A route is a switch: a screen reader hears it checked or not.
        const MatrixCell c = cell(index.row(), index.column());
        if (c.kind != MatrixCell::Kind::Route)
            return {};
        return c.on ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::AccessibleTextRole: {
        // A route's state is in its name as well as in its checked state: some
        // screen readers ignore a table cell's checked state and re-read a name
        // that changes, so the name is what every reader hears switch.
        const MatrixCell c = cell(index.row(), index.column());
        if (c.kind != MatrixCell::Kind::Route)
            return c.text;
        // The route's name followed by its translated on or off word, as "A → B: " and that word.
        return QStringLiteral("%1: %2").arg(routeName(c.route), uiText(c.on ? Text::RouteOn : Text::RouteOff, language_));
    }
    default:
        return {};
    }
}

// The source of each row and the destination of each column, as a screen
// reader hears them; the header views draw them in two lines.
QVariant RoutingMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections outside the matrix give no header data for any role.
    if (section < 0 || section >= layout_.size())
        return {};
    if (role == Qt::ToolTipRole) {
        // A long device name is clipped in its header cell: it is whole under the pointer.
        const MatrixCell name = headerCell(orientation, section, MatrixLayout::kNameHeader);
        return name.kind == MatrixCell::Kind::DeviceName ? QVariant(name.text) : QVariant();
    }
    if (role != Qt::DisplayRole)
        return {};
    const int endpoint = MatrixLayout::endpointAt(section);
    return orientation == Qt::Vertical ? sourceName(endpoint) : destinationName(endpoint);
}

Qt::ItemFlags RoutingMatrixModel::flags(const QModelIndex& index) const
{
    // Only cells that map to a route are enabled and selectable; the rest have no flags at all.
    if (!index.isValid() || !layout_.routeAt(index.row(), index.column()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

int DeviceTableModel::columnWidth(int column)
{
    // Columns outside the table have width 0.
    return column >= 0 && column < kColumns ? kDeviceColumns[static_cast<std::size_t>(column)].width : 0;
}

DeviceTableModel::DeviceTableModel(const ConfigImage& image, const ColorTable* colors, QObject* parent)
    : GridModel(parent), image_(image), colors_(colors)
{
}

void DeviceTableModel::rebuild()
{
    const int n = image_.deviceCount();
    // Rows go from the current count to the image's device count, while the column count stays
    // fixed.
    refill(rows_, n, kColumns, kColumns, [&] {
        rows_ = n;
        devices_.clear();
        for (int d = 0; d < n; ++d)
            devices_.push_back(image_.device(d));
    });
}

void DeviceTableModel::setLanguage(UiLanguage language)
{
    language_ = language;
    // Cell texts and captions both depend on the language, so every cell and then the headers are
    // reported changed.
    repaintAll();
    headersChanged();
}

std::string DeviceTableModel::rowKey(int row) const
{
    const int slot = slotAt(row);
    // When slotAt gives a negative slot the row is keyed by its number as "row N"; otherwise it is
    // keyed by its device's identity.
    return slot < 0 ? "row " + std::to_string(row) : deviceKey(devices_[static_cast<std::size_t>(slot)]);
}

void DeviceTableModel::colorChanged(int slot)
{
    // The slot doubles as the row; only the colour cell of that row is reported changed.
    if (slotAt(slot) >= 0)
        emit dataChanged(index(slot, kColorColumn), index(slot, kColorColumn));
}

void DeviceTableModel::repaintAll()
{
    // With no rows there is no valid range to report.
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, kColumns - 1));
}

DeviceCell DeviceTableModel::cell(int row, int column) const
{
    DeviceCell c;
    if (row < 0 || row >= rows_ || column < 0 || column >= kColumns)
        return c;
    // Rows follow the device slots one to one, in the image's order.
    const int slot = row;
    const DeviceEntry& e = devices_[static_cast<std::size_t>(slot)];
    c.deviceSlot = slot;
    switch (column) {
    case 0:
        // Four hex digits each, upper case: vendor 0x1a2b and product 0x3c give "1A2B / 003C".
        c.text = QStringLiteral("%1 / %2")
                     .arg(e.vendorId, 4, 16, QLatin1Char('0'))
                     .arg(e.productId, 4, 16, QLatin1Char('0'))
                     .toUpper();
        break;
    case 1:
        c.text = decodeDeviceName(e.deviceName);
        break;
    case 2:
        c.text = QString::number(e.serialNumber);
        break;
    case 3:
        c.text = QString::number(e.ports());
        break;
    case kColorColumn:
        c.kind = DeviceCell::Kind::Color;
        break;
    default:
        // Every column past the colour column is the remove column.
        c.kind = DeviceCell::Kind::Remove;
        break;
    }
    return c;
}

DeviceCell DeviceTableModel::headerCell(int column) const
{
    DeviceCell c;
    c.kind = DeviceCell::Kind::Header;
    if (column < 0 || column >= kColumns)
        return c;
    // The remove column has no caption, so its header cell keeps empty text.
    if (const std::optional<Text> caption = kDeviceColumns[static_cast<std::size_t>(column)].caption)
        c.text = uiText(*caption, language_);
    return c;
}

int DeviceTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DeviceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant DeviceTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const DeviceCell c = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return c.text;
    case Qt::ToolTipRole:
        // Only the device name column has a tooltip, giving the text that may be clipped there.
        return index.column() == kNameColumn && c.kind == DeviceCell::Kind::Text ? QVariant(c.text) : QVariant();
    case Qt::AccessibleTextRole:
        // The colour and wastebasket cells show no text: say what they do, for
        // which device, and which colour the device has.
        if (c.kind == DeviceCell::Kind::Remove)
            return uiText(Text::RemoveOf, language_).arg(cell(index.row(), kNameColumn).text);
        if (c.kind == DeviceCell::Kind::Color) {
            const QString what = uiText(Text::ColorOf, language_).arg(cell(index.row(), kNameColumn).text);
            // Without a colour table, or with a slot outside it, only the colour cell's purpose is
            // said, not the colour's name.
            if (!colors_ || c.deviceSlot < 0 || c.deviceSlot >= kColorCount)
                return what;
            const QColor color = colorFromTable((*colors_)[static_cast<std::size_t>(c.deviceSlot)]);
            return what + QStringLiteral(": ") + colorName(color.red(), color.green(), color.blue(), language_);
        }
        return c.text;
    default:
        return {};
    }
}

QVariant DeviceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The remove column has no caption on screen, its wastebaskets say what it
    // does; a screen reader is told in words.
    if (role == Qt::AccessibleTextRole && orientation == Qt::Horizontal && section == kRemoveColumn)
        return uiText(Text::RemoveTitle, language_);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? QVariant(headerCell(section).text) : QVariant();
    // Row headers name the row's device, or give nothing when slotAt finds no slot for the row.
    return slotAt(section) >= 0 ? QVariant(cell(section, kNameColumn).text) : QVariant();
}

Qt::ItemFlags DeviceTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Unlike the matrix, every valid cell here is enabled and selectable.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
