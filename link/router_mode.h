#pragma once
#include <cstdint>

// Which of the router's two programs answers at its USB port: the routing
// firmware (routes mode) or the bootloader (update mode). Unknown until one has
// answered.
enum class RouterMode : std::uint8_t { Unknown, Routes, Update };
