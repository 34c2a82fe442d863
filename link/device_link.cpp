/*
 * Holds at most one HID port, opened from the backend under the router's IDs; write and read pass
 * through it, traced when a trace is set, and give false or -1 while no port is open.
 */
#include "link/device_link.h"

#include "link/trace.h"

#include <algorithm>

DeviceLink::DeviceLink(HidBackend& backend, Trace* trace) : backend_(backend), trace_(trace) {}

bool DeviceLink::open()
{
    port_ = backend_.open(kRouterVendorId, kRouterProductId);
    return isOpen();
}

void DeviceLink::close()
{
    port_.reset();
}

bool DeviceLink::write(const std::uint8_t* report)
{
    if (!port_)
        return false;
    const int written = port_->write(report);
    if (trace_)
        trace_->report(Trace::Direction::Out, report, kReportSize);
    return written >= 0;
}

int DeviceLink::read(std::uint8_t* buffer, std::size_t length, int milliseconds)
{
    if (!port_)
        return -1;
    int n = 0;
    // One call does a non-waiting read or any read with no stop flag; otherwise 50 ms becomes
    // slices of 20, 20 and 10 ms, ended once a slice returns non-zero or a stop is seen.
    if (milliseconds <= 0 || !stop_) {
        n = milliseconds > 0 ? port_->readTimeout(buffer, length, milliseconds) : port_->read(buffer, length);
    } else {
        // In slices, so that a stop is seen while the router keeps silent.
        for (int left = milliseconds; left > 0 && n == 0 && !stopped(); left -= kStopLatency)
            n = port_->readTimeout(buffer, length, std::min(left, kStopLatency));
    }
    if (trace_ && n > 0)
        trace_->report(Trace::Direction::In, buffer, static_cast<std::size_t>(n));
    return n;
}
