/*
 * Turns a ConfigImage into the text and JSON that the command line prints, reads that JSON back
 * into an image, and compares two images. toJson writes the readable devices and routes together
 * with the raw device slots, route slots, reserved bytes and flags. fromJson starts from those raw
 * bytes, applies the listed devices and routes through a ConfigDocument, and assigns the result
 * only when every step has passed. Route and device lines come from routeText and deviceLine, and
 * diff compares them as multisets, counting the bytes that no line explains on their own.
 * JsonReader holds the error string and the language, so each read failure names the JSON path
 * where it happened.
 */
#include "cli/config_text.h"

#include "cli/config_edit.h"
#include "config/config_document.h"
#include "config/device_name.h"
#include "text/cli_texts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace ConfigText {
namespace {

// A route end in JSON is either the string "router" or the owning device's slot with a 1-based
// port number; the second port of device 0 gives {device 0, port 2}.
QJsonValue portJson(const ConfigImage& image, int globalPort)
{
    if (globalPort == Route::kRouter)
        return QStringLiteral("router");
    const PortRef owner = image.portOwner(globalPort);
    return QJsonObject{{QStringLiteral("device"), owner.device}, {QStringLiteral("port"), owner.port + 1}};
}

// Four uppercase hex digits, zero-padded: 0x1a gives "001A".
QString hex4(unsigned value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

// Lowercase hex, two digits for each byte, as QByteArray::toHex writes it.
QString hexBytes(const std::uint8_t* bytes, std::size_t count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(count)).toHex());
}

// Lines of `size` bytes from `offset`; the trailing lines that are all `filler`
// are left out, and come back as `filler`.
QJsonArray slotLines(const ConfigImage& image, std::size_t offset, std::size_t count, std::size_t size, std::uint8_t filler)
{
    const std::uint8_t* bytes = image.rawBytes() + offset;
    std::size_t used = count;
    // Walks back from the last line while that line holds only filler; a filler line that comes
    // before a used one is kept, so slot positions survive. Three lines with the last two all
    // filler give one entry.
    while (used > 0 && std::all_of(bytes + (used - 1) * size, bytes + used * size, [&](std::uint8_t b) { return b == filler; }))
        --used;
    QJsonArray lines;
    for (std::size_t i = 0; i < used; ++i)
        lines.append(hexBytes(bytes + i * size, size));
    return lines;
}

QJsonObject bytesJson(const ConfigImage& image)
{
    // Device slots are padded with 0x00 and route slots with 0xFF; JsonReader::slotLines uses the
    // same fillers to restore the lines left out here.
    return QJsonObject{
        {QStringLiteral("deviceSlots"), slotLines(image, 0, kDeviceSlots, kDeviceEntrySize, 0x00)},
        {QStringLiteral("routeSlots"), slotLines(image, kRouteTableOffset, kRouteSlots, kRouteEntrySize, 0xFF)},
        {QStringLiteral("reserved"), hexBytes(image.rawBytes() + kReservedOffset, kFlagsOffset - kReservedOffset)},
        {QStringLiteral("flags"), hexBytes(image.rawBytes() + kFlagsOffset, 1)},
    };
}

QStringList devices(const ConfigImage& image, UiLanguage language)
{
    QStringList lines;
    for (int d = 0; d < image.deviceCount(); ++d)
        lines << deviceLine(image.device(d), language);
    return lines;
}

// What is in `a` and not in `b`, counting repeats.
QStringList minus(QStringList a, const QStringList& b)
{
    for (const QString& item : b)
        a.removeOne(item);
    return a;
}
} // namespace

// Fills the DeviceLine text with the ids, name, serial and port count, and uses the singular Port
// text only when ports() is 1.
QString deviceLine(const DeviceEntry& device, UiLanguage language)
{
    // One arg() for all: a name may itself hold "%4".
    return cliText(CliText::DeviceLine, language)
        .arg(hex4(device.vendorId), hex4(device.productId), decodeDeviceName(device.deviceName),
             QString::number(device.serialNumber), QString::number(device.ports()),
             cliText(device.ports() == 1 ? CliText::Port : CliText::Ports, language));
}

// One routeText line for each route, in the order forEachRoute visits them.
QStringList routeLines(const ConfigImage& image)
{
    QStringList lines;
    image.forEachRoute([&](const Route& route) {
        lines << routeText(image, route);
    });
    return lines;
}

QString show(const ConfigImage& image, UiLanguage language)
{
    QString text = cliText(CliText::DevicesHeading, language) + QLatin1Char('\n');
    const int n = image.deviceCount();
    if (n == 0)
        text += QStringLiteral("  %1\n").arg(cliText(CliText::NoDevices, language));
    // Slots are right-aligned in two columns, so slot 3 prints as " 3"; edits accept that number
    // in the "#3" form.
    for (int d = 0; d < n; ++d)
        text += QStringLiteral("  %1  %2\n").arg(d, 2).arg(deviceLine(image.device(d), language));
    text += cliText(CliText::RoutesHeading, language) + QLatin1Char('\n');
    const QStringList routes = routeLines(image);
    // An empty section still prints its heading, followed by a placeholder line.
    if (routes.isEmpty())
        text += QStringLiteral("  %1\n").arg(cliText(CliText::NoRoutes, language));
    for (const QString& route : routes)
        text += QStringLiteral("  ") + route + QLatin1Char('\n');
    return text;
}

// Writes the readable view and, under "bytes", the raw image, so fromJson can rebuild bytes the
// readable part does not cover.
QJsonObject toJson(const ConfigImage& image)
{
    QJsonArray deviceArray;
    for (int d = 0; d < image.deviceCount(); ++d) {
        const DeviceEntry e = image.device(d);
        // The serial is stored as qint64 because a 32-bit value above 0x7FFFFFFF does not fit in
        // an int.
        deviceArray.append(QJsonObject{
            {QStringLiteral("slot"), d},
            {QStringLiteral("vendorId"), hex4(e.vendorId)},
            {QStringLiteral("productId"), hex4(e.productId)},
            {QStringLiteral("name"), decodeDeviceName(e.deviceName)},
            {QStringLiteral("serial"), static_cast<qint64>(e.serialNumber)},
            {QStringLiteral("ports"), e.ports()},
        });
    }
    QJsonArray routeArray;
    image.forEachRoute([&](const Route& route) {
        routeArray.append(QJsonObject{
            {QStringLiteral("from"), portJson(image, route.source)},
            {QStringLiteral("to"), portJson(image, route.destination)},
            {QStringLiteral("text"), routeText(image, route)},
        });
    });
    // midiThru is the inverse of the stored off flag.
    return QJsonObject{{QStringLiteral("devices"), deviceArray},
                       {QStringLiteral("routes"), routeArray},
                       {QStringLiteral("midiThru"), !image.midiThruOff()},
                       {QStringLiteral("bytes"), bytesJson(image)}};
}

namespace {
// Reads the JSON text back; every failure names where it is.
class JsonReader {
public:
    JsonReader(QString& error, UiLanguage language) : error_(error), language_(language) {}

    QString say(CliText text) const { return cliText(text, language_); }

    // Always returns false, so callers can return fail(...) directly; the message is prefixed with
    // the JSON path, as in "devices[2].serial: ...".
    bool fail(const QString& where, const QString& what)
    {
        error_ = where + QStringLiteral(": ") + what;
        return false;
    }

    // Hex digits into `size` bytes at `into`.
    bool hex(const QJsonValue& value, std::uint8_t* into, std::size_t size, const QString& where)
    {
        const QString text = value.toString();
        const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
        // The length must be exactly 2 * size, and the bytes must convert back to the same text
        // once it is lowercased. fromHex skips characters it cannot read, and this round trip
        // rejects them; upper- and lowercase digits are both accepted.
        if (!value.isString() || text.size() != static_cast<qsizetype>(2 * size) || bytes.size() != static_cast<qsizetype>(size)
            || QString::fromLatin1(bytes.toHex()) != text.toLower())
            return fail(where, say(CliText::ExpectedHex).arg(size).arg(2 * size));
        // Nothing is written into the buffer unless the whole value has passed.
        std::copy(bytes.begin(), bytes.end(), into);
        return true;
    }

    bool slotLines(const QJsonValue& value, std::uint8_t* into, std::size_t count, std::size_t size, std::uint8_t filler,
                   const QString& where)
    {
        const QJsonArray lines = value.toArray();
        // More lines than slots is refused; fewer lines are allowed.
        if (!value.isArray() || lines.size() > static_cast<qsizetype>(count))
            return fail(where, say(CliText::ExpectedLines).arg(count));
        // The whole region is filled first, so the slots the JSON leaves out come back as filler,
        // which undoes the trimming toJson does.
        std::fill(into, into + count * size, filler);
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!hex(lines[i], into + i * size, size, QStringLiteral("%1[%2]").arg(where).arg(i)))
                return false;
        return true;
    }

    bool bytes(const QJsonObject& bytes, ConfigImage& image)
    {
        // Each part is required and checked in order, and the first failure stops the rest; a
        // missing key reads as undefined and fails as not an array or not a string.
        return slotLines(bytes.value(QStringLiteral("deviceSlots")), image.rawBytes(), kDeviceSlots, kDeviceEntrySize, 0x00,
                     QStringLiteral("bytes.deviceSlots"))
            && slotLines(bytes.value(QStringLiteral("routeSlots")), image.rawBytes() + kRouteTableOffset, kRouteSlots,
                     kRouteEntrySize, 0xFF, QStringLiteral("bytes.routeSlots"))
            && hex(bytes.value(QStringLiteral("reserved")), image.rawBytes() + kReservedOffset, kFlagsOffset - kReservedOffset,
                   QStringLiteral("bytes.reserved"))
            && hex(bytes.value(QStringLiteral("flags")), image.rawBytes() + kFlagsOffset, 1, QStringLiteral("bytes.flags"));
    }

    bool number(const QJsonObject& object, const char* key, qint64 low, qint64 high, qint64& value, const QString& where)
    {
        const QJsonValue field = object.value(QLatin1String(key));
        const double number = field.toDouble(-1);
        // The value must be a JSON number with no fraction and must lie within [low, high]: with a
        // range of 0..8, 3 passes, while 2.5, "3" and 9 fail.
        if (!field.isDouble() || number != static_cast<double>(static_cast<qint64>(number)) || number < low || number > high)
            return fail(where + QLatin1Char('.') + QLatin1String(key), say(CliText::ExpectedWholeNumber).arg(low).arg(high));
        value = static_cast<qint64>(number);
        return true;
    }

    bool hex16(const QJsonObject& object, const char* key, std::uint16_t& value, const QString& where)
    {
        std::uint8_t two[2];
        if (!hex(object.value(QLatin1String(key)), two, 2, where + QLatin1Char('.') + QLatin1String(key)))
            return false;
        // The first byte is the high one: "1A2B" gives 0x1A2B.
        value = static_cast<std::uint16_t>(two[0] << 8 | two[1]);
        return true;
    }

    // A device as listed; what the list does not say (its MIDI In and Out masks,
    // a port count above 8 that reads as 8) is kept from `old`.
    bool device(const QJsonValue& value, const DeviceEntry& old, DeviceEntry& entry, const QString& where)
    {
        const QJsonObject object = value.toObject();
        if (!value.isObject())
            return fail(where, say(CliText::ExpectedObject));
        qint64 serial = 0, ports = 0;
        // Starting from old keeps whatever the JSON does not carry.
        entry = old;
        if (!hex16(object, "vendorId", entry.vendorId, where) || !hex16(object, "productId", entry.productId, where)
            || !number(object, "serial", 0, 0xFFFFFFFFLL, serial, where) || !number(object, "ports", 0, kMaxPorts, ports, where))
            return false;
        // This vendorId is refused because fromJson writes it into the slot after an appended
        // device to end the list.
        if (entry.vendorId == kDeviceTerminator)
            return fail(where + QStringLiteral(".vendorId"), say(CliText::TerminatorVendor));
        entry.serialNumber = static_cast<std::uint32_t>(serial);
        // Comparing with old.ports() rather than the raw portCount is what keeps a raw count above
        // 8 when the JSON repeats the value it reads as.
        if (ports != old.ports())
            entry.portCount = static_cast<std::uint8_t>(ports);
        const QString name = object.value(QStringLiteral("name")).toString();
        // The name is re-encoded only when it differs from the decoded old one, so an unchanged
        // name keeps its stored bytes exactly.
        if (decodeDeviceName(old.deviceName) != name) {
            QChar refused;
            const std::optional<std::string> encoded = encodeDeviceName(name, &refused);
            if (!encoded)
                return fail(where + QStringLiteral(".name"), say(CliText::CannotStoreInName).arg(QString(refused)));
            // The encoded name may take at most kDeviceNameSize - 1 bytes.
            if (encoded->size() > kDeviceNameSize - 1)
                return fail(where + QStringLiteral(".name"), say(CliText::NameTooLong).arg(kDeviceNameSize - 1));
            entry.deviceName = *encoded;
        }
        return true;
    }

private:
    QString& error_;
    UiLanguage language_;
};

// The port a route's end names: its text, or a {device, port} object, or "router".
bool routeEnd(const ConfigImage& image, const QJsonValue& value, PortSide side, int& port, QString& error, UiLanguage language)
{
    // A value that is not a string reads as an empty string here, so only the exact string
    // "router" matches.
    if (value.toString() == QLatin1String("router")) {
        port = Route::kRouter;
        return true;
    }
    if (value.isString())
        return ConfigEdit::findPort(image, value.toString(), side, port, error, language);
    const QJsonObject object = value.toObject();
    // Otherwise the value must be an object whose device is a slot and whose port is 1-based; a
    // missing or out-of-range field, or a value that is neither a string nor an object, gives
    // NoSuchPort.
    const int device = object.value(QStringLiteral("device")).toInt(-1);
    const int number = object.value(QStringLiteral("port")).toInt(0);
    if (device < 0 || device >= image.deviceCount() || number < 1 || number > image.device(device).ports()) {
        error = cliText(CliText::NoSuchPort, language);
        return false;
    }
    port = image.globalPort(device, number - 1);
    return true;
}
} // namespace

// The port at the same device slot and port number in `after`.
static bool carried(const ConfigImage& before, const ConfigImage& after, int port, int& moved)
{
    if (port == Route::kRouter) {
        moved = port;
        return true;
    }
    // Maps by slot and port index, not by name: port 2 of slot 1 before becomes port 2 of slot 1
    // after, and the mapping fails if that slot or port no longer exists.
    const PortRef owner = before.portOwner(port);
    if (owner.device < 0 || owner.device >= after.deviceCount() || owner.port >= after.device(owner.device).ports())
        return false;
    moved = after.globalPort(owner.device, owner.port);
    return true;
}

bool fromJson(const QByteArray& text, ConfigImage& image, QString& error, UiLanguage language)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
    if (parse.error != QJsonParseError::NoError) {
        const int line = static_cast<int>(text.left(parse.offset).count('\n')) + 1;
        error = QStringLiteral("%1: %2").arg(cliText(CliText::JsonLine, language).arg(line), parse.errorString());
        return false;
    }
    JsonReader reader(error, language);
    const QJsonObject root = document.object();
    if (!document.isObject())
        return reader.fail(cliText(CliText::JsonLine, language).arg(1), reader.say(CliText::ExpectedObject));

    // Without "bytes" the start is an empty image, so every listed device has to be appended from
    // slot 0; with "bytes", the raw slots are the base the listed devices are matched against.
    ConfigImage start = ConfigImage::empty();
    if (root.contains(QStringLiteral("bytes")) && !reader.bytes(root.value(QStringLiteral("bytes")).toObject(), start))
        return false;
    ConfigDocument edited;
    // Every change below goes through this document, just as the window's edits do.
    edited.load(start);

    // The devices: each listed one as it says, those no longer listed removed.
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    if (!root.value(QStringLiteral("devices")).isArray())
        return reader.fail(QStringLiteral("devices"), reader.say(CliText::ExpectedList));
    std::vector<bool> listed(kDeviceSlots, false);
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const QString where = QStringLiteral("devices[%1]").arg(i);
        qint64 slot = 0;
        const int count = edited.image().deviceCount();
        // A slot may be any existing one or exactly one past the last, so new devices are appended
        // in order: with 2 devices, slot 2 is accepted, and slot 3 is refused until slot 2 has
        // been listed. count is read again on each pass, so the list can grow as it goes.
        if (!reader.number(devices[i].toObject(), "slot", 0, std::min<qint64>(count, kDeviceSlots - 1), slot, where))
            return false;
        // Each slot may be listed only once; listed also decides, further down, which devices are
        // removed.
        if (listed[static_cast<std::size_t>(slot)])
            return reader.fail(where + QStringLiteral(".slot"), reader.say(CliText::SlotListedTwice).arg(slot));
        listed[static_cast<std::size_t>(slot)] = true;
        // A new slot starts from a default entry.
        const DeviceEntry old = slot < count ? edited.image().device(static_cast<int>(slot)) : DeviceEntry{};
        DeviceEntry entry;
        if (!reader.device(devices[i], old, entry, where))
            return false;
        ConfigImage changed = edited.image();
        // An appended device is followed by a terminator entry in the next slot, when there is
        // one, which ends the list after it.
        if (slot == count) {
            changed.setDevice(static_cast<int>(slot), entry);
            if (slot + 1 < static_cast<qint64>(kDeviceSlots)) {
                DeviceEntry terminator;
                terminator.vendorId = kDeviceTerminator;
                changed.setDevice(static_cast<int>(slot) + 1, terminator);
            }
        } else if (entry.vendorId != old.vendorId || entry.productId != old.productId || entry.serialNumber != old.serialNumber
                   || entry.portCount != old.portCount || entry.deviceName != old.deviceName) {
            // An existing slot is rewritten only when one of its fields differs from what it held.
            changed.setDevice(static_cast<int>(slot), entry);
        }
        // Each step replaces the document's image, with the edit labelled as EditKind::Open.
        edited.replace(changed, {EditKind::Open, {}, {}});
    }

    // The routes, by their names; MIDI thru by its own key as well, which must
    // agree. They are read before the devices no longer listed go, so that the
    // routes of those go with them, as they do in the window.
    const QJsonValue routesValue = root.value(QStringLiteral("routes"));
    if (!routesValue.isArray())
        return reader.fail(QStringLiteral("routes"), reader.say(CliText::ExpectedList));
    std::vector<Route> wanted;
    const QJsonArray routes = routesValue.toArray();
    for (qsizetype i = 0; i < routes.size(); ++i) {
        const QString where = QStringLiteral("routes[%1]").arg(i);
        // By its words, as people write it; where two devices share a name, the
        // words do not tell, and the slots written beside them do.
        const QJsonObject entry = routes[i].toObject();
        // A route is either a plain string or an object whose "text" holds the words; either form
        // is split on kRouteArrow and must give exactly two ends.
        const QString line = routes[i].isString() ? routes[i].toString() : entry.value(QStringLiteral("text")).toString();
        const QStringList ends = line.split(QLatin1String(kRouteArrow));
        Route route{};
        QString why;
        // First try: the ends as named in the edited image, which already carries any new names
        // the listed devices were given.
        bool byWords = ends.size() == 2 && routeEnd(edited.image(), ends[0], PortSide::Source, route.source, why, language)
            && routeEnd(edited.image(), ends[1], PortSide::Destination, route.destination, why, language);
        // A route still written with a device's old name follows the device.
        Route old{};
        QString unused;
        // Second try: resolve the ends in start, then carry them by slot and port into the edited
        // image, as for a route written with the name its device had before it was renamed.
        if (!byWords && ends.size() == 2 && routeEnd(start, ends[0], PortSide::Source, old.source, unused, language)
            && routeEnd(start, ends[1], PortSide::Destination, old.destination, unused, language)) {
            byWords = carried(start, edited.image(), old.source, route.source)
                && carried(start, edited.image(), old.destination, route.destination);
        }
        if (!byWords) {
            // Last try: "from" and "to" by slot; when they are missing, the error from the words
            // is reported, or ExpectedRouteText when the text did not split into two ends.
            if (!entry.contains(QStringLiteral("from")) || !entry.contains(QStringLiteral("to")))
                return reader.fail(where, ends.size() == 2 ? why : reader.say(CliText::ExpectedRouteText));
            QString bySlots;
            if (!routeEnd(edited.image(), entry.value(QStringLiteral("from")), PortSide::Source, route.source, bySlots, language)
                || !routeEnd(edited.image(), entry.value(QStringLiteral("to")), PortSide::Destination, route.destination, bySlots, language))
                return reader.fail(where, bySlots);
            // Words given beside the slots must name the same ports.
            const QString named = routeText(edited.image(), route);
            // Empty text skips this check; otherwise a mismatch reports the error from the words,
            // if there was one.
            if (!line.isEmpty() && named != line)
                return reader.fail(where, why.isEmpty() ? reader.say(CliText::TextAndSlotsDiffer) : why);
        }
        wanted.push_back(route);
    }
    std::vector<PortRef> ends;  // each route's two ends, by device and port
    for (const Route& route : wanted) {
        // Ends are kept as device slot and port index because global port numbers change once
        // devices are removed; a router end is stored as PortRef{}, and the loop below leaves any
        // end with a negative device at Route::kRouter.
        ends.push_back(route.source == Route::kRouter ? PortRef{} : edited.image().portOwner(route.source));
        ends.push_back(route.destination == Route::kRouter ? PortRef{} : edited.image().portOwner(route.destination));
    }
    std::vector<int> movedTo(kDeviceSlots, -1);  // where each device is once the unlisted ones are gone
    // Four devices with slot 1 not listed give movedTo [0, -1, 1, 2].
    for (int d = 0, kept = 0; d < edited.image().deviceCount(); ++d)
        movedTo[static_cast<std::size_t>(d)] = listed[static_cast<std::size_t>(d)] ? kept++ : -1;
    // Devices are removed from the last slot down, so the slot numbers still waiting to be removed
    // keep pointing at the same devices.
    for (int d = edited.image().deviceCount() - 1; d >= 0; --d)
        if (!listed[static_cast<std::size_t>(d)])
            edited.removeDevice(d, {EditKind::RemoveDevice, {}, {}});
    std::vector<Route> kept;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        int port[2] = {Route::kRouter, Route::kRouter};
        bool gone = false;
        for (int side = 0; side < 2; ++side) {
            const PortRef& end = ends[2 * i + static_cast<std::size_t>(side)];
            if (end.device < 0)
                continue;
            const int device = movedTo[static_cast<std::size_t>(end.device)];
            // A route with either end on a removed device is dropped; the remaining routes get
            // their global ports in the smaller image.
            gone = gone || device < 0;
            if (device >= 0)
                port[side] = edited.image().globalPort(device, end.port);
        }
        if (!gone)
            kept.push_back({port[0], port[1]});
    }
    wanted = kept;
    const QJsonValue thru = root.value(QStringLiteral("midiThru"));
    // midiThru may be left out; when it is present it must be a boolean that matches whether the
    // kept routes include router to router, so true with no such route fails.
    if (!thru.isUndefined()) {
        const bool listedThru = std::any_of(wanted.begin(), wanted.end(), [](const Route& r) {
            return r.source == Route::kRouter && r.destination == Route::kRouter;
        });
        if (!thru.isBool() || thru.toBool() != listedThru)
            return reader.fail(QStringLiteral("midiThru"), reader.say(CliText::MidiThruDisagrees));
    }
    // makeRoutes writes error itself when it fails.
    if (ConfigEdit::makeRoutes(edited, wanted, error, language) != ConfigEdit::Result::Done)
        return false;
    // image is assigned only here, so any failure above leaves the caller's image as it was.
    image = edited.image();
    return true;
}

Difference diff(const ConfigImage& before, const ConfigImage& after, UiLanguage language)
{
    Difference d;
    // Device and route lines are compared as text through minus, so order does not matter and only
    // lines whose content differs show as added or removed.
    const QStringList devicesBefore = devices(before, language), devicesAfter = devices(after, language);
    const QStringList routesBefore = routeLines(before), routesAfter = routeLines(after);
    d.devicesAdded = minus(devicesAfter, devicesBefore);
    d.devicesRemoved = minus(devicesBefore, devicesAfter);
    d.routesAdded = minus(routesAfter, routesBefore);
    d.routesRemoved = minus(routesBefore, routesAfter);
    // Each differing byte in the reserved range counts once.
    for (std::size_t i = kReservedOffset; i < kFlagsOffset; ++i)
        d.reservedBytes += before.rawBytes()[i] != after.rawBytes()[i];
    // A change in any flag bit other than the MIDI thru bit sets flagBits; a change in that bit
    // alone does not.
    d.flagBits = ((before.rawBytes()[kFlagsOffset] ^ after.rawBytes()[kFlagsOffset]) & ~kMidiThruOffBit) != 0;
    int differing = 0;
    for (std::size_t i = 0; i < kImageSize; ++i)
        differing += before.rawBytes()[i] != after.rawBytes()[i];
    d.identical = differing == 0;
    const bool explained = !d.devicesAdded.isEmpty() || !d.devicesRemoved.isEmpty() || !d.routesAdded.isEmpty()
        || !d.routesRemoved.isEmpty() || d.reservedBytes > 0 || d.flagBits
        || before.midiThruOff() != after.midiThruOff();
    // otherBytes is the full count of differing bytes, reported only when nothing above explains
    // the change: 5 differing bytes with no line, reserved, flag or MIDI thru change give 5, and
    // any explained change gives 0.
    d.otherBytes = explained ? 0 : differing;
    return d;
}

QString describe(const Difference& d, UiLanguage language)
{
    // Identical images give this single line and nothing else.
    if (d.identical)
        return cliText(CliText::Identical, language) + QLatin1Char('\n');
    QString text;
    const auto lines = [&](CliText what, const char* sign, const QStringList& items) {
        for (const QString& item : items)
            text += cliText(what, language).arg(QLatin1String(sign), item) + QLatin1Char('\n');
    };
    // Removals print before additions, and devices before routes, each line with a - or + sign.
    lines(CliText::DiffDevice, "-", d.devicesRemoved);
    lines(CliText::DiffDevice, "+", d.devicesAdded);
    lines(CliText::DiffRoute, "-", d.routesRemoved);
    lines(CliText::DiffRoute, "+", d.routesAdded);
    if (d.reservedBytes > 0)
        text += cliText(CliText::ReservedDiffer, language).arg(d.reservedBytes) + QLatin1Char('\n');
    if (d.flagBits)
        text += cliText(CliText::FlagBitsDiffer, language) + QLatin1Char('\n');
    if (d.otherBytes > 0)
        text += cliText(CliText::OtherBytesDiffer, language).arg(d.otherBytes) + QLatin1Char('\n');
    return text;
}

} // namespace ConfigText
