#pragma once
#include "core/session.h"

#include <chrono>
#include <thread>

// A router job runs on a thread of its own: this ticks as the window's timer
// does (`tick` also lets the test's clock move) until the session's job has
// ended and the link is free again. False when that took more than `limit` of
// wall time.
template <typename Tick>
bool tickUntilJobEnds(const Session& session, Tick tick, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (session.status().job != RouterStatus::Job::None || session.status().linkBusy) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        tick();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}
