#pragma once
#include "config/config_exchange.h"
#include "config/config_image.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class CBootLoader;
class DeviceLink;
class MillisecondClock;

// A receive or send of the configuration, run on a thread of its own so that
// whoever started it (the window's event loop, qorvctl's loop) goes on and can
// stop it. From start() until linkFree() it owns the link and the bootloader
// transport: nobody else may touch them meanwhile.
class ExchangeWorker {
public:
    enum class Kind { Receive, Send };
    struct Result {
        Kind kind = Kind::Receive;
        ConfigExchange::Outcome outcome = ConfigExchange::Outcome::Done;
        ConfigExchange::Failure failure;
        ConfigImage image;    // Receive: what was received, or the start image unless Done
        int routesMarkers = 0;  // the routing firmware's markers still owed to the connect probe
        // Receive, Done, with a file to keep it in: whether it was written and
        // read back whole, and the system's reason when not.
        bool saved = false;
        QString whyNotSaved;
    };

    ExchangeWorker(DeviceLink& link, MillisecondClock& clock, CBootLoader& boot);
    // Stops a running exchange without letting the router fall quiet.
    ~ExchangeWorker();
    ExchangeWorker(const ExchangeWorker&) = delete;
    ExchangeWorker& operator=(const ExchangeWorker&) = delete;

    // Only while linkFree(). A send writes `image`; a receive reads into a copy
    // and, when it is done, writes it to `keepIn` unless that is empty: a
    // checked write may wait on the disk, which the caller must not.
    void start(Kind kind, const ConfigImage& image, const QString& keepIn = {});
    // The exchange ends within DeviceLink::kStopLatency with Outcome::Cancelled;
    // the replies the router still owes are then let fall quiet before the link
    // is free again.
    void cancel();
    // Each step the running exchange made since the last call, oldest first.
    std::vector<ConfigExchange::Step> takeSteps();
    // The result, once, when the exchange has ended; empty before.
    std::optional<Result> takeResult();
    bool linkFree() const { return busy_.load(std::memory_order_acquire) == 0; }

private:
    struct Job;
    void run(const std::shared_ptr<Job>& job, Kind kind, const ConfigImage& image, const QString& keepIn);

    DeviceLink& link_;
    MillisecondClock& clock_;
    CBootLoader& boot_;
    std::shared_ptr<Job> job_;
    std::atomic<int> busy_{0};
    std::atomic<bool> abandon_{false};
    std::thread thread_;
};
