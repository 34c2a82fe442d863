/*
 * Converts a device's name between the router's stored bytes (code page 1252) and QString, and
 * builds from a ConfigImage the display texts of devices, ports and routes. Decoding and encoding
 * share one table for 0x80-0x9F, so encodeDeviceName undoes decodeDeviceName byte for byte.
 * routeText builds on portName, and portName on deviceName.
 */
#include "config/device_name.h"

#include <array>

namespace {
// 0x80-0x9F of code page 1252; the five bytes it leaves undefined keep their
// Latin-1 control characters.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString decodeDeviceName(const std::string& bytes)
{
    QString name;
    name.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Every other byte keeps its own code point, as in Latin-1, so each byte gives exactly one
        // character; 0xE9 becomes U+00E9.
        name.append(byte >= 0x80 && byte <= 0x9F ? QChar(kHighControls[byte - 0x80]) : QChar(byte));
    }
    return name;
}

std::optional<std::string> encodeDeviceName(const QString& name, QChar* refused)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(name.size()));
    for (QChar c : name) {
        const char16_t unit = c.unicode();
        // Units in 0x80-0x9F get no direct byte: they reach one only through the table below, so a
        // unit the table replaced is refused.
        int byte = unit != 0 && unit <= 0xFF && (unit < 0x80 || unit > 0x9F) ? unit : -1;
        // Searched only while no byte has been found; a match at index i gives byte 0x80 + i.
        for (std::size_t i = 0; byte < 0 && i < kHighControls.size(); ++i)
            if (kHighControls[i] == unit)
                byte = static_cast<int>(0x80 + i);
        if (byte < 0) {
            if (refused)
                *refused = c;
            // The first refused character ends the whole encoding; no partial bytes are returned.
            return std::nullopt;
        }
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

QString deviceName(const ConfigImage& image, int device)
{
    const QString text = decodeDeviceName(image.device(device).deviceName);
    // Device index 0 with an empty name reads "Device 1".
    return text.isEmpty() ? QStringLiteral("Device %1").arg(device + 1) : text;
}

QString routeText(const ConfigImage& image, const Route& route)
{
    return portName(image, route.source, PortSide::Source) + QLatin1String(kRouteArrow)
        + portName(image, route.destination, PortSide::Destination);
}

QString portName(const ConfigImage& image, int globalPort, PortSide portSide)
{
    const QString side = portSide == PortSide::Source ? QStringLiteral("In") : QStringLiteral("Out");
    const PortRef owner = globalPort == Route::kRouter ? PortRef{} : image.portOwner(globalPort);
    // A negative owner device names the router's own port, without a number.
    if (owner.device < 0)
        return QStringLiteral("MIDI ") + side;
    // One arg() for all three: a name may itself hold "%3".
    return QStringLiteral("%1 %2 %3").arg(deviceName(image, owner.device), side, QString::number(owner.port + 1));
}
