#pragma once
#include "config/config_image.h"

#include <array>
#include <cmath>
#include <optional>

// Where the routing matrix puts things. Its body has the router's own MIDI In
// as row 0 and MIDI Out as column 0, then one row per source port and one
// column per destination port, by global port number. Beside the body, in the
// header views, two header lines name each row and column: the device's name,
// then the port's. The model, the click handler and the painters all ask this class.
class MatrixLayout {
public:
    static constexpr int kRouterLine = 0;    // the router's MIDI In (row) and MIDI Out (column)
    static constexpr int kFirstPortLine = 1;

    // The header lines, from the outer edge towards the body.
    static constexpr int kNameHeader = 0;  // device names
    static constexpr int kPortHeader = 1;  // "In k" / "Out k"
    static constexpr int kHeaderLines = 2;

    // Sizes in pixels, each with its 1-pixel grid line: a body row or column,
    // the header rows above the body and the header columns left of it.
    static constexpr int kCellSize = 31;
    static constexpr std::array<int, kHeaderLines> kHeaderRowHeights = {154, 48};
    static constexpr std::array<int, kHeaderLines> kHeaderColumnWidths = {155, 47};
    static constexpr int kHeaderDepth = kHeaderRowHeights[0] + kHeaderRowHeights[1];
    static_assert(kHeaderColumnWidths[0] + kHeaderColumnWidths[1] == kHeaderDepth, "the corner is square");

    explicit MatrixLayout(int ports = 0) : ports_(ports) {}

    int ports() const { return ports_; }
    int size() const { return ports_ + kFirstPortLine; }  // body rows and columns alike

    // The side the window gives a matrix of `lines` body lines while it has
    // room: the design's, half a pixel a line and two more past the grid.
    static int designedSide(int lines) { return static_cast<int>(std::floor(lines * (kCellSize + 0.5) + kHeaderDepth + 2)); }

    // The global port, or Route::kRouter, that a body row or column stands for.
    static int endpointAt(int line) { return line == kRouterLine ? Route::kRouter : line - kFirstPortLine; }
    // The row (of a source) or column (of a destination) of a global port or Route::kRouter.
    static int lineOf(int endpoint) { return endpoint == Route::kRouter ? kRouterLine : endpoint + kFirstPortLine; }

    // The route a body cell stands for; none outside the grid.
    std::optional<Route> routeAt(int row, int column) const
    {
        if (!isBody(row) || !isBody(column))
            return std::nullopt;
        return Route{endpointAt(row), endpointAt(column)};
    }

private:
    bool isBody(int line) const { return line >= kRouterLine && line < size(); }

    int ports_;
};
