#include "app/router_choice.h"

#include "link/hidapi_backend.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
// How long the simulated router takes to answer each request: a number of
// milliseconds, held to the late-reply limit of a real router; 0 otherwise.
std::uint32_t replyDelay(const QByteArray& text)
{
    bool ok = false;
    const int ms = text.toInt(&ok);
    return ok && ms > 0 ? static_cast<std::uint32_t>(std::min(ms, RouterChoice::kMaxSimulatedDelay)) : 0;
}
} // namespace

RouterChoice::RouterChoice(const QByteArray& simulate, MillisecondClock& clock)
{
    if (simulate == "routes" || simulate == "update") {
        simulated = std::make_unique<SimRouter>(simulate == "routes" ? RouterMode::Routes : RouterMode::Update);
        // Like a real router, it is gone from USB for a while after an update.
        simulated->clock = &clock;
        simulated->restartMilliseconds = kSimulatedRestartMilliseconds;
        // A read that waits for a reply sleeps, as on a real device.
        simulated->wait = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        simulated->faults.replyDelayMs = replyDelay(qgetenv("QORV_SIMULATE_DELAY"));
        backend = std::make_unique<SimBackend>(*simulated);
    } else {
        backend = std::make_unique<HidapiBackend>();
    }
}
