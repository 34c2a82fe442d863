// What a proven receive and a proven send cost in wall time against a router
// that takes a given time for each reply, next to what one unproven read (66
// requests of 63 bytes, or as many as a router that ends its replies at the
// edges of its own blocks needs) and one unproven send (128 blocks) would take
// at that latency. The time is the simulated router's clock, so it holds on any
// machine; at 0 ms a reply the requests on the wire are the cost.
#include "config/config_exchange.h"
#include "link/clock.h"
#include "link/device_link.h"
#include "sim/sim_router.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>

namespace {
constexpr double kOneSend = 128;   // blocks of a send that reads nothing back

// Requests of a read that proves nothing, from a router whose replies end at
// the edges of its blocks of `edge` bytes (0: no blocks; 66 requests of 63 bytes).
double oneRead(std::size_t edge)
{
    double requests = 0;
    for (std::size_t offset = 0; offset < kImageSize; ++requests)
        offset += std::min<std::size_t>({63, kImageSize - offset, edge > 0 ? edge - offset % edge : 63});
    return requests;
}

enum Fault { Honest, StrayCopy, StrayThenLost, EveryReplyTwice };

struct Rig {
    Rig(std::uint32_t latency, int blockEdge, std::size_t bytesPerReply = 63)
    {
        router.image = largestConfiguration();
        router.bytesPerReply = bytesPerReply;
        router.clock = &clock;
        router.wait = [this](std::uint32_t ms) { clock.advance(ms); };
        router.faults.replyDelayMs = latency;
        router.faults.blockEdge = blockEdge;
        link.open();
    }
    SimRouter router;
    FakeClock clock;
    SimBackend backend{router};
    DeviceLink link{backend};
    ConfigExchange exchange{link, clock};
    std::array<std::uint8_t, kImageSize> image{};
};

void report(benchmark::State& state, double requests, double ms, double latency, double reference)
{
    state.counters["requests"] = requests;
    state.counters["sim_ms"] = ms;
    state.counters["x_unproven"] = latency > 0 ? ms / (reference * latency) : requests / reference;
}

void receiveFrom(benchmark::State& state, std::size_t bytesPerReply)
{
    const auto latency = static_cast<std::uint32_t>(state.range(0));
    const auto fault = static_cast<Fault>(state.range(1));
    const auto blockEdge = static_cast<int>(state.range(2));
    Rig rig(latency, blockEdge, bytesPerReply);
    double requests = 0, ms = 0;
    int reads = 0;
    for (auto _ : state) {
        rig.clock.advance(5000);
        rig.link.read(rig.image.data(), rig.image.size(), 5000);
        rig.router.faults.strayCopyOf = fault == StrayCopy || fault == StrayThenLost ? rig.router.routesReplies() + 20 : -1;
        rig.router.faults.strayLagMs = 1;
        rig.router.faults.loseReply = fault == StrayThenLost ? rig.router.routesReplies() + 40 : -1;
        rig.router.faults.duplicateAfterMs = fault == EveryReplyTwice ? 1 : 0;
        const std::size_t before = rig.router.written.size();
        const std::uint32_t start = rig.clock.now();
        if (!rig.exchange.receiveImage(rig.image.data())
            || std::memcmp(rig.image.data(), rig.router.image.rawBytes(), kImageSize) != 0)
            state.SkipWithError("the receive failed");
        ms = rig.clock.now() - start;
        requests = static_cast<double>(rig.router.written.size() - before);
        reads = rig.exchange.imageReads();
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, requests, ms, latency, bytesPerReply == 1 ? kImageSize : oneRead(static_cast<std::size_t>(blockEdge)));
    state.counters["image_reads"] = reads;
}

void receive(benchmark::State& state)
{
    receiveFrom(state, 63);
}

// A router that sends one byte a reply: no reply overlaps another.
void receiveOneByte(benchmark::State& state)
{
    receiveFrom(state, 1);
}

void send(benchmark::State& state)
{
    const auto latency = static_cast<std::uint32_t>(state.range(0));
    Rig rig(latency, static_cast<int>(state.range(1)));
    double requests = 0, ms = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kImageSize; ++i)
            rig.image[i] = static_cast<std::uint8_t>(i * 5 + rig.router.written.size());
        const std::size_t before = rig.router.written.size();
        const std::uint32_t start = rig.clock.now();
        if (!rig.exchange.sendImage(rig.image.data()))
            state.SkipWithError("the send failed");
        ms = rig.clock.now() - start;
        requests = static_cast<double>(rig.router.written.size() - before);
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, requests, ms, latency, kOneSend);
}
} // namespace

BENCHMARK(receive)
    ->ArgNames({"ms_per_reply", "fault", "block_edge"})
    ->ArgsProduct({{0, 2, 20, 150}, {Honest, StrayCopy, StrayThenLost, EveryReplyTwice}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// A router that ends its replies at the edges of its own blocks.
BENCHMARK(receive)
    ->ArgNames({"ms_per_reply", "fault", "block_edge"})
    ->ArgsProduct({{0, 20, 150}, {Honest}, {8, 16, 32, 64}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// No step in time at any latency up to the latest reply a router may send.
BENCHMARK(receive)
    ->ArgNames({"ms_per_reply", "fault", "block_edge"})
    ->ArgsProduct({{50, 90, 99, 100, 101, 110, 200, 400, 600, 800, 990, 1000}, {Honest}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(receiveOneByte)
    ->ArgNames({"ms_per_reply", "fault", "block_edge"})
    ->ArgsProduct({{0, 2, 6, 20}, {Honest, StrayCopy}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(send)
    ->ArgNames({"ms_per_reply", "block_edge"})
    ->ArgsProduct({{0, 2, 20, 150}, {0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

BENCHMARK(send)
    ->ArgNames({"ms_per_reply", "block_edge"})
    ->ArgsProduct({{0, 20, 150}, {8, 16, 32, 64}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
