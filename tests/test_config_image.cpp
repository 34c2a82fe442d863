/*
 * Tests ConfigImage's device slots, route table and flag byte, along with port naming and the
 * encoding of device names. routes() collects forEachRoute output as pairs of global ports, where
 * Route::kRouter stands for the router's own MIDI In and Out, and slot() copies one 10-byte route
 * entry. A route entry holds the source device, then the destination device, then one byte per
 * source port whose bits are destination ports. twoZeroThree builds devices with 2, 0 and 3 ports,
 * so global numbering must skip the empty device. The tests cover toggling routes, a full table,
 * removing devices, images of arbitrary bytes, agreement between routeOn and forEachRoute, and a
 * round trip through code page 1252.
 */
#include "config/config_image.h"
#include "config/device_name.h"
#include "sim/sim_router.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {
using RouteSet = std::set<std::pair<int, int>>;

// A set drops order and duplicates, so a pair listed by two entries counts once.
RouteSet routes(const ConfigImage& image)
{
    RouteSet result;
    image.forEachRoute([&](const Route& r) { result.insert({r.source, r.destination}); });
    return result;
}

// Copying the entry into an array lets EXPECT_EQ compare all ten bytes and print them on failure.
std::array<std::uint8_t, 10> slot(const ConfigImage& image, int i)
{
    std::array<std::uint8_t, 10> bytes;
    std::memcpy(bytes.data(), image.routeSlot(i), 10);
    return bytes;
}

// Devices with 2, 0 and 3 ports.
ConfigImage twoZeroThree()
{
    ConfigImage image = ConfigImage::empty();
    putDevice(image, 0, 1, 1, 1, 2, "A");
    putDevice(image, 1, 2, 2, 2, 0, "B");
    putDevice(image, 2, 3, 3, 3, 3, "C");
    return image;
}
constexpr int R = Route::kRouter;
} // namespace

TEST(ConfigImage, EmptyTableHasOnlyTheThruRoute)
{
    ConfigImage image = ConfigImage::empty();
    EXPECT_EQ(image.deviceCount(), 0);
    EXPECT_EQ(image.totalPorts(), 0);
    // The empty image lists only the router's thru pair.
    EXPECT_EQ(routes(image), (RouteSet{{R, R}}));
    // With every flag bit set, the thru route disappears.
    image.rawBytes()[kFlagsOffset] = 0xFF;
    EXPECT_TRUE(routes(image).empty());
}

TEST(ConfigImage, GlobalPortNumberingSkipsDevicesWithoutPorts)
{
    const ConfigImage image = twoZeroThree();
    EXPECT_EQ(image.deviceCount(), 3);
    EXPECT_EQ(image.totalPorts(), 5);
    struct Case {
        int g, device, port;
    };
    // Device 0 takes global ports 0 and 1, device 1 takes none, and device 2 takes 2 to 4; global
    // port 5 lies past the end and has owner device -1.
    const std::array<Case, 5> cases = {{{0, 0, 0}, {1, 0, 1}, {2, 2, 0}, {3, 2, 1}, {4, 2, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        const PortRef owner = image.portOwner(c.g);
        EXPECT_EQ(owner.device, c.device);
        EXPECT_EQ(owner.port, c.port);
        EXPECT_EQ(image.globalPort(c.device, c.port), c.g);
    }
    EXPECT_EQ(image.portOwner(5).device, -1);
}

TEST(ConfigImage, ToggleAppendsIntoTheTerminatorSlotAndReusesTheEntry)
{
    ConfigImage image = twoZeroThree();
    // Device 1 is given six ports, so destination port 5 exists.
    putDevice(image, 1, 2, 2, 2, 6, "B");
    ASSERT_TRUE(image.toggleRoute(0, 2, 1, 5));
    // Source device 0 and destination device 1 come first; then byte 2+2 holds source port 2, with
    // bit 5 (0x20) for destination port 5.
    EXPECT_EQ(slot(image, 0), (std::array<std::uint8_t, 10>{0, 1, 0, 0, 0x20, 0, 0, 0, 0, 0}));
    // The new entry took the terminator's slot, and the terminator moved to slot 1.
    EXPECT_EQ(image.routeSlot(1)[0], kRouteTerminator);

    image.toggleRoute(0, 2, 1, 5);
    EXPECT_EQ(slot(image, 0), (std::array<std::uint8_t, 10>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "switching the last route off keeps the entry";
    // The same device pair reuses entry 0, so the entry count stays 1.
    image.toggleRoute(0, 0, 1, 0);
    EXPECT_EQ(image.routeEntryCount(), 1);
    image.toggleRoute(1, 0, 0, 0);
    EXPECT_EQ(image.routeEntryCount(), 2) << "(1, 0) and (0, 1) are different pairs";
}

TEST(ConfigImage, FullRouteTableRefusesANewPairButStillTogglesExistingOnes)
{
    ConfigImage image = largestConfiguration();
    // 300 entries means the table is full; an image with no terminator reports the same count.
    ASSERT_EQ(image.routeEntryCount(), 300);
    const ConfigImage before = image;
    // The pair (31, 31) has no entry, so the toggle is refused and no byte changes.
    EXPECT_FALSE(image.toggleRoute(31, 0, 31, 0));
    EXPECT_EQ(image, before);
    // The pair (0, 0) already has an entry, so it can still be toggled.
    EXPECT_TRUE(image.toggleRoute(0, 0, 0, 7));
    EXPECT_NE(image, before);
}

TEST(ConfigImage, MidiTogglesFlipOneBitOnly)
{
    ConfigImage image = twoZeroThree();
    image.rawBytes()[kFlagsOffset] = 0xFF;
    image.toggleMidiThru();
    // Only bit 0 changes: 0xFF becomes 0xFE.
    EXPECT_EQ(image.rawBytes()[kFlagsOffset], 0xFE);
    image.toggleMidiThru();
    EXPECT_EQ(image.rawBytes()[kFlagsOffset], 0xFF);

    // Device 2's port 1 is global port 3, which goes to the router; from the router, the route
    // goes into global port 1. Each toggle sets bit 1 (0x02) of that device's mask.
    image.toggleToMidiOut(2, 1);
    image.toggleFromMidiIn(0, 1);
    // The flag byte is back at 0xFF, so the thru pair is absent.
    EXPECT_EQ(routes(image), (RouteSet{{3, R}, {R, 1}}));
    EXPECT_EQ(image.device(2).midiOutMask, 0x02);
    EXPECT_EQ(image.device(0).midiInMask, 0x02);
}

TEST(ConfigImage, ForEachRouteVisitsEveryKindAndIgnoresBitsBeyondThePorts)
{
    ConfigImage image = twoZeroThree();
    // Byte 8 of a device slot is its mask toward MIDI Out, so only {0, R} and {1, R} appear.
    image.deviceSlot(0)[8] = 0xFF;  // bits 2..7 lie beyond its two ports
    // Byte 9 is the mask from MIDI In: bit 0 gives {R, 2} for device 2's first port.
    image.deviceSlot(2)[9] = 0x01;
    // Device 2's port 2 (global 4) goes to device 0's port 1 (global 1).
    image.toggleRoute(2, 2, 0, 1);
    image.routeSlot(0)[2 + 2] |= 0x80;  // destination port 7 of a 2-port device
    image.routeSlot(0)[2 + 5] = 0xFF;   // source port 5 of a 3-port device
    EXPECT_EQ(routes(image), (RouteSet{{R, R}, {0, R}, {1, R}, {R, 2}, {4, 1}}));
}

TEST(ConfigImage, RemovingADeviceShiftsSlotsAndKeepsEveryOtherRouteBetweenTheSameDevices)
{
    ConfigImage image = ConfigImage::empty();
    putDevice(image, 0, 0xA, 1, 1, 1, "A");
    putDevice(image, 1, 0xB, 2, 2, 1, "B");
    putDevice(image, 2, 0xC, 3, 3, 1, "C");
    // The routes are A→C, B→C, B→B and C→A; removing B must drop the two entries that name it.
    image.toggleRoute(0, 0, 2, 0);
    image.toggleRoute(1, 0, 2, 0);
    image.toggleRoute(1, 0, 1, 0);
    image.toggleRoute(2, 0, 0, 0);
    // These marker bytes show that removal does not shift the reserved and flag areas.
    image.rawBytes()[kReservedOffset] = 0x5A;
    image.rawBytes()[kFlagsOffset] = 0xF0;

    image.removeDevice(1);

    EXPECT_EQ(image.deviceCount(), 2);
    EXPECT_EQ(image.device(0).deviceName, "A");
    EXPECT_EQ(image.device(1).deviceName, "C");
    EXPECT_EQ(image.routeEntryCount(), 2);
    // A -> C and C -> A survive, in their order, renumbered with C's new slot.
    EXPECT_EQ(image.routeSlot(0)[0], 0);
    EXPECT_EQ(image.routeSlot(0)[1], 1);
    EXPECT_EQ(image.routeSlot(1)[0], 1);
    EXPECT_EQ(image.routeSlot(1)[1], 0);
    EXPECT_EQ(image.routeSlot(2)[0], kRouteTerminator);
    EXPECT_EQ(routes(image), (RouteSet{{R, R}, {0, 1}, {1, 0}}));
    EXPECT_EQ(image.rawBytes()[kReservedOffset], 0x5A);
    EXPECT_EQ(image.rawBytes()[kFlagsOffset], 0xF0);
}

TEST(ConfigImage, RemovingFromFullTablesKeepsThemTerminated)
{
    ConfigImage image = largestConfiguration();
    image.removeDevice(0);
    EXPECT_EQ(image.deviceCount(), 31);
    // The names shift down, so the second device now sits in slot 0.
    EXPECT_EQ(image.device(0).deviceName, "Device 2");
    EXPECT_LT(image.routeEntryCount(), 300);
    // Each remaining entry must name only devices 0 to 30 and read no 0xFF device byte.
    for (int i = 0; i < image.routeEntryCount(); ++i) {
        EXPECT_NE(image.routeSlot(i)[0], 0xFF);
        EXPECT_LT(image.routeSlot(i)[0], 31);
        EXPECT_LT(image.routeSlot(i)[1], 31);
    }
}

// Images come from files and routers: nothing in them may send a reader out of bounds.
TEST(ConfigImage, HostileImagesStayWithinBounds)
{
    // Every port count is 0 and no slot holds a terminator, so both counts run to their limits of
    // 32 and 300.
    ConfigImage zero;  // all zero: no terminator anywhere
    EXPECT_EQ(zero.deviceCount(), 32);
    EXPECT_EQ(zero.totalPorts(), 0);
    EXPECT_EQ(zero.routeEntryCount(), 300);
    const ConfigImage before = zero;
    // A device of -1, a device of 32 and a port of 8 are each refused.
    EXPECT_FALSE(zero.toggleRoute(-1, 0, 0, 0));
    EXPECT_FALSE(zero.toggleRoute(0, 0, 32, 0));
    EXPECT_FALSE(zero.toggleRoute(0, 8, 0, 0));
    // Out-of-range MIDI toggles change nothing either.
    zero.toggleToMidiOut(32, 0);
    zero.toggleFromMidiIn(0, 8);
    EXPECT_EQ(zero, before);

    ConfigImage wide;
    std::memset(wide.rawBytes(), 0xC8, kImageSize);  // portCount 200, device indices 200
    EXPECT_EQ(wide.deviceCount(), 32);
    // Each port count of 200 is capped at 8.
    EXPECT_EQ(wide.totalPorts(), 32 * 8);
    EXPECT_EQ(wide.device(0).ports(), 8);
    // With no NUL, the name stops at 21 bytes.
    EXPECT_EQ(wide.device(0).deviceName.size(), 21u);
    int count = 0;
    wide.forEachRoute([&](const Route& r) {
        ++count;
        // Global ports stay below 32 × 8 = 256.
        EXPECT_LT(r.source, 256);
        EXPECT_LT(r.destination, 256);
    });
    EXPECT_EQ(count, 1 + 32 * 3 * 2) << "thru and the MIDI In/Out masks (0xC8: three bits); route entries name devices beyond the table";
    // Removal still works on a table with no terminator.
    wide.removeDevice(5);
    EXPECT_EQ(wide.deviceCount(), 31);
}

TEST(ConfigImage, DeviceNameOfTwentyCharactersIsReadWholeAndStopsAtTheNul)
{
    ConfigImage image = ConfigImage::empty();
    putDevice(image, 0, 1, 2, 3, 1, "ABCDEFGHIJKLMNOPQRST");
    // The name field starts at byte 11 of the slot, so this NUL comes right after the twentieth
    // character.
    image.deviceSlot(0)[11 + 20] = 0;
    EXPECT_EQ(image.device(0).deviceName, "ABCDEFGHIJKLMNOPQRST");
    // A NUL at byte 4 of the name cuts it to four characters.
    image.deviceSlot(0)[11 + 4] = 0;
    EXPECT_EQ(image.device(0).deviceName, "ABCD");
}

// The one naming of ports, for the window's words and qorvctl's alike.
TEST(ConfigImage, PortNamesNameTheDeviceOrItsSlot)
{
    ConfigImage image = ConfigImage::empty();
    putDevice(image, 0, 1, 1, 1, 2, "Keys");
    putDevice(image, 1, 2, 2, 2, 0, "No ports");
    putDevice(image, 2, 3, 3, 3, 3, "");
    struct Case {
        int port;
        PortSide side;
        const char* name;
    };
    constexpr PortSide in = PortSide::Source;
    constexpr PortSide out = PortSide::Destination;
    // Ports count from 1 in names, and an empty name falls back to the slot number. Global port 4
    // is device 2's third port, and port 5 lies beyond the last port, so it is named like the
    // router's port on that side.
    const Case cases[] = {
        {Route::kRouter, in, "MIDI In"}, {Route::kRouter, out, "MIDI Out"}, {0, in, "Keys In 1"},
        {1, out, "Keys Out 2"},          {2, in, "Device 3 In 1"},          {4, out, "Device 3 Out 3"},
        {5, in, "MIDI In"},  // beyond the last port
    };
    for (const Case& c : cases)
        EXPECT_EQ(portName(image, c.port, c.side), QString::fromUtf8(c.name)) << c.port;
}

// A table from elsewhere may name the same pair of devices twice, both with a
// route on: switching it off must leave it off as every reader sees it, and on
// again sets it once.
TEST(ConfigImage, RouteOnInTwoEntriesOfAPairGoesOffInBoth)
{
    ConfigImage image = twoZeroThree();
    const std::uint8_t twice[] = {0, 2, 0x04, 0, 0, 0, 0, 0, 0, 0};  // device 0 port 1 -> device 2 port 3
    // Entries 0 and 1 name the same pair, both with the bit on.
    std::memcpy(image.routeSlot(0), twice, sizeof twice);
    std::memcpy(image.routeSlot(1), twice, sizeof twice);
    // These are global ports 0 and 4.
    const Route route{image.globalPort(0, 0), image.globalPort(2, 2)};
    ASSERT_TRUE(routes(image).count({route.source, route.destination}));
    ASSERT_TRUE(image.routeOn(route));

    // Switching the route off clears the bit in both entries.
    ASSERT_TRUE(image.toggle(route));
    EXPECT_FALSE(routes(image).count({route.source, route.destination}));
    EXPECT_FALSE(image.routeOn(route));
    EXPECT_EQ(image.routeSlot(0)[2], 0);
    EXPECT_EQ(image.routeSlot(1)[2], 0);

    // Switching it back on sets the bit in the first matching entry only.
    ASSERT_TRUE(image.toggle(route));
    EXPECT_TRUE(routes(image).count({route.source, route.destination}));
    EXPECT_EQ(image.routeSlot(0)[2], 0x04) << "set in the first entry";
    EXPECT_EQ(image.routeSlot(1)[2], 0);
}

// routeOn answers as forEachRoute lists, for every cell of images of any bytes.
TEST(ConfigImage, RouteOnAgreesWithTheRoutesListed)
{
    // A fixed seed gives the same images on every run; each draw takes bits 16 to 23 of the state.
    std::uint32_t state = 7;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    std::vector<ConfigImage> images = {sampleConfiguration(), largestConfiguration(), twoZeroThree()};
    for (int n = 0; n < 40; ++n) {
        // Odd n: the sample image with 60 random bytes at random offsets, each offset built from
        // two draws modulo kImageSize. Even n: a default image with every byte drawn at random.
        ConfigImage image = n % 2 ? sampleConfiguration() : ConfigImage{};
        for (int i = 0; i < (n % 2 ? 60 : static_cast<int>(kImageSize)); ++i)
            image.rawBytes()[n % 2 ? (next() << 8 | next()) % kImageSize : i] = next();
        images.push_back(image);
    }
    for (std::size_t n = 0; n < images.size(); ++n) {
        SCOPED_TRACE(n);
        const ConfigImage& image = images[n];
        const RouteSet listed = routes(image);
        const int ports = image.totalPorts();
        // Every cell is checked, from Route::kRouter up to the last global port on each side.
        for (int s = Route::kRouter; s < ports; ++s)
            for (int t = Route::kRouter; t < ports; ++t)
                ASSERT_EQ(image.routeOn({s, t}), listed.count({s, t}) == 1) << s << " -> " << t;
    }
}

// A device name is stored in code page 1252: every byte but NUL stands for
// one character and back, and a character with no byte of its own (or NUL) is
// refused and named, never stored as something else.
TEST(ConfigImage, DeviceNamesEncodeAsTheyDecode)
{
    // Bytes 1 to 255 each decode and encode back to the same single byte.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::optional<std::string> again = encodeDeviceName(decodeDeviceName(one));
        ASSERT_TRUE(again.has_value()) << b;
        EXPECT_EQ(*again, one) << b;
    }
    // In code page 1252, 0x80 is the euro sign and 0x99 is the trade mark sign.
    EXPECT_EQ(decodeDeviceName("\x80 Keys \x99"), QString::fromUtf8("€ Keys ™"));
    EXPECT_EQ(encodeDeviceName(QString::fromUtf8("€ Keys ™")), std::optional<std::string>("\x80 Keys \x99"));
    // Each of these has no byte of its own in code page 1252: U+0080 does not, because 0x80 means
    // the euro sign there.
    for (const char16_t refusedUnit : {u'\u0000', u'\u0080', u'\u0100', u'\u2603'}) {
        QChar refused;
        // The second argument receives the character that was refused.
        EXPECT_FALSE(encodeDeviceName(QStringLiteral("ab") + QChar(refusedUnit), &refused).has_value()) << int(refusedUnit);
        EXPECT_EQ(refused, QChar(refusedUnit));
    }
}
