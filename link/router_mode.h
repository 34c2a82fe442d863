#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Which of the router's two programs answers at its USB port: the routing
// firmware (routes mode) or the bootloader (update mode). Unknown until one has
// answered.
enum class RouterMode : std::uint8_t { Unknown, Routes, Update };

// What the routing firmware answers to any bootloader frame: the sign that it
// runs, and never configuration bytes.
inline constexpr std::array<std::uint8_t, 4> kRoutesModeMarker = {0x03, 0xAA, 0x55, 0xAA};
inline bool isRoutesModeMarker(const std::uint8_t* report, std::size_t count)
{
    return count >= kRoutesModeMarker.size()
        && std::memcmp(report, kRoutesModeMarker.data(), kRoutesModeMarker.size()) == 0;
}
