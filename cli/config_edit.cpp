/*
 * Turns the names people type into slots and global ports of a ConfigImage, and applies route and
 * device edits through ConfigDocument. findPort splits a port name into a device part, a side word
 * and a port number, resolves the device part through devicesNamed, and keeps only devices that
 * have that port. setRoutes resolves every name before it touches the document, then gives the
 * full wanted set to makeRoutes. makeRoutes switches only what differs and puts a snapshot back
 * when the route table is full. Errors come from cliText in the given language and list what the
 * configuration does have.
 */
#include "cli/config_edit.h"

#include "config/config_document.h"
#include "config/device_name.h"
#include "text/cli_texts.h"

#include <algorithm>
#include <set>

namespace ConfigEdit {
namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Quotes each name and joins them with commas; an empty list gives the NoneNamed text instead of
// an empty string.
QString listed(const QStringList& names, UiLanguage language)
{
    QStringList quotedNames;
    for (const QString& name : names)
        quotedNames << quoted(name);
    return quotedNames.isEmpty() ? cliText(CliText::NoneNamed, language) : quotedNames.join(QStringLiteral(", "));
}

// The devices a reference names: "#S" the slot S as `show` prints it, else
// every device with that name.
std::vector<int> devicesNamed(const ConfigImage& image, const QString& reference)
{
    std::vector<int> found;
    const int n = image.deviceCount();
    // A "#" reference never falls back to a name match: "#2" with three devices gives {2}, while
    // "#5", "#-1" or "#x" give nothing.
    if (reference.startsWith(QLatin1Char('#'))) {
        bool number = false;
        const int slot = reference.mid(1).toInt(&number);
        if (number && slot >= 0 && slot < n)
            found.push_back(slot);
        return found;
    }
    // Names can repeat across slots, so every match is returned in slot order and the caller
    // decides what more than one means.
    for (int d = 0; d < n; ++d)
        if (deviceName(image, d) == reference)
            found.push_back(d);
    return found;
}

// Collects the routes that are on as ordered (source, destination) pairs, so the set operations
// below compare routes by value and repeats collapse.
std::set<std::pair<int, int>> routesOn(const ConfigImage& image)
{
    std::set<std::pair<int, int>> on;
    image.forEachRoute([&](const Route& route) { on.insert({route.source, route.destination}); });
    return on;
}

// Labels a toggle in the document's edit list with the display names of its two ports.
EditDescription described(const ConfigImage& image, const Route& route)
{
    return {EditKind::Route, portName(image, route.source, PortSide::Source),
            portName(image, route.destination, PortSide::Destination)};
}
} // namespace

QStringList portNames(const ConfigImage& image, PortSide side)
{
    // The router's own port comes first, then every global port in order; this is the list that an
    // error for an unknown name offers.
    QStringList names{portName(image, Route::kRouter, side)};
    for (int g = 0; g < image.totalPorts(); ++g)
        names << portName(image, g, side);
    return names;
}

QStringList deviceNames(const ConfigImage& image)
{
    QStringList names;
    for (int d = 0; d < image.deviceCount(); ++d)
        names << deviceName(image, d);
    return names;
}

bool findPort(const ConfigImage& image, const QString& name, PortSide portSide, int& port, QString& error, UiLanguage language)
{
    const bool source = portSide == PortSide::Source;
    const QString side = source ? QStringLiteral("In") : QStringLiteral("Out");
    if (name == portName(image, Route::kRouter, portSide)) {
        port = Route::kRouter;
        return true;
    }
    // "DEVICE In K" or "DEVICE Out K": the device part may itself hold spaces.
    const QStringList words = name.split(QLatin1Char(' '));
    bool number = false;
    // Only a name of three or more words can carry a port number: "My Keys In 2" gives k 2 and
    // device part "My Keys"; a shorter name looks up no device and is reported as unknown.
    const int k = words.size() >= 3 ? words.last().toInt(&number) : 0;
    std::vector<int> devices;
    // The word before the number must match the side exactly, so "Synth Out 2" is not found when a
    // source is asked for.
    if (number && words[words.size() - 2] == side)
        devices = devicesNamed(image, words.mid(0, words.size() - 2).join(QLatin1Char(' ')));
    const auto fits = [&](int d) { return k >= 1 && k <= image.device(d).ports(); };
    // Devices with fewer than k ports drop out, so two devices with the same name are told apart
    // when only one has port k; k is 1-based and k - 1 is the port index.
    devices.erase(std::remove_if(devices.begin(), devices.end(), [&](int d) { return !fits(d); }), devices.end());
    if (devices.size() == 1) {
        port = image.globalPort(devices.front(), k - 1);
        return true;
    }
    // A name that matches several devices is refused, and the message suggests the slot form built
    // from the first match, such as "#0 In 2".
    if (devices.empty())
        error = cliText(source ? CliText::NoSourceNamed : CliText::NoDestinationNamed, language)
                    .arg(quoted(name), listed(portNames(image, portSide), language));
    else
        error = cliText(source ? CliText::SharedSource : CliText::SharedDestination, language)
                    .arg(QString::number(devices.size()), quoted(name),
                         quoted(QStringLiteral("#%1 %2 %3").arg(devices.front()).arg(side).arg(k)));
    return false;
}

Result setRoutes(ConfigDocument& document, bool on, const std::vector<std::pair<QString, QString>>& routes, QString& error,
                 UiLanguage language)
{
    const ConfigImage& image = document.image();
    std::vector<Route> wanted;
    // Every name is resolved before anything changes, so one unknown name returns UnknownName and
    // leaves the document untouched.
    for (const auto& [from, to] : routes) {
        Route route{};
        if (!findPort(image, from, PortSide::Source, route.source, error, language)
            || !findPort(image, to, PortSide::Destination, route.destination, error, language))
            return Result::UnknownName;
        wanted.push_back(route);
    }
    // The target starts from the routes now on, so turning on a route that is already on, or off
    // one that is already off, changes nothing, and repeats in the request collapse.
    std::set<std::pair<int, int>> target = routesOn(image);
    for (const Route& route : wanted) {
        if (on)
            target.insert({route.source, route.destination});
        else
            target.erase({route.source, route.destination});
    }
    std::vector<Route> all;
    for (const auto& [source, destination] : target)
        all.push_back({source, destination});
    return makeRoutes(document, all, error, language);
}

Result makeRoutes(ConfigDocument& document, const std::vector<Route>& wanted, QString& error, UiLanguage language)
{
    // A copy, kept so that a failed toggle can put the whole image back.
    const ConfigImage before = document.image();
    const std::set<std::pair<int, int>> now = routesOn(before);
    std::set<std::pair<int, int>> target;
    for (const Route& route : wanted)
        target.insert({route.source, route.destination});
    // Routes go off first, so that a table that is full can take the new ones.
    std::vector<Route> switches;
    for (const auto& [source, destination] : now)
        if (!target.count({source, destination}))
            switches.push_back({source, destination});
    // The routes to turn on come second. Example: a full table holds A and the target is {B}; A is
    // switched off first, and B then takes the freed slot.
    for (const auto& [source, destination] : target)
        if (!now.count({source, destination}))
            switches.push_back({source, destination});
    for (const Route& route : switches) {
        // Each toggle is described against the current image; a false return from toggle is
        // reported as a full table.
        if (!document.toggle(route, described(document.image(), route))) {
            error = cliText(CliText::RouteTableFull, language).arg(routeText(before, route));
            // Restores the snapshot, which undoes the toggles this call already made; the error
            // names the route by the ports of that snapshot.
            document.replace(before, {EditKind::Open, {}, {}});
            return Result::TableFull;
        }
    }
    return Result::Done;
}

Result removeDevice(ConfigDocument& document, const QString& device, QString& error, UiLanguage language)
{
    const ConfigImage& image = document.image();
    const std::vector<int> found = devicesNamed(image, device);
    // Exactly one device must match; with several, the message gives their count and suggests the
    // slot form of the first, such as "#1".
    if (found.size() != 1) {
        error = found.empty()
            ? cliText(CliText::NoDeviceNamed, language).arg(quoted(device), listed(deviceNames(image), language))
            : cliText(CliText::SharedDevice, language)
                  .arg(QString::number(found.size()), quoted(device), quoted(QStringLiteral("#%1").arg(found.front())));
        return Result::UnknownName;
    }
    // The name is read before the removal so the edit's description can carry it.
    document.removeDevice(found.front(), {EditKind::RemoveDevice, deviceName(image, found.front()), {}});
    return Result::Done;
}

} // namespace ConfigEdit
