#include "core/exchange_worker.h"

#include "config/config_files.h"
#include "link/boot_loader.h"
#include "link/device_link.h"

#include <mutex>

struct ExchangeWorker::Job {
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    std::vector<ConfigExchange::Step> steps;
    std::optional<Result> result;
};

ExchangeWorker::ExchangeWorker(DeviceLink& link, MillisecondClock& clock, CBootLoader& boot)
    : link_(link), clock_(clock), boot_(boot)
{
}

ExchangeWorker::~ExchangeWorker()
{
    abandon_ = true;
    if (job_)
        job_->stop = true;
    if (thread_.joinable())
        thread_.join();
}

void ExchangeWorker::start(Kind kind, const ConfigImage& image, const QString& keepIn)
{
    // The last thread has let go of the link; only its return is left.
    if (thread_.joinable())
        thread_.join();
    job_ = std::make_shared<Job>();
    busy_.fetch_add(1, std::memory_order_acq_rel);
    thread_ = std::thread([this, job = job_, kind, image, keepIn] { run(job, kind, image, keepIn); });
}

void ExchangeWorker::cancel()
{
    if (job_)
        job_->stop = true;
}

std::vector<ConfigExchange::Step> ExchangeWorker::takeSteps()
{
    std::vector<ConfigExchange::Step> steps;
    if (job_) {
        const std::lock_guard<std::mutex> lock(job_->mutex);
        steps.swap(job_->steps);
    }
    return steps;
}

std::optional<ExchangeWorker::Result> ExchangeWorker::takeResult()
{
    if (!job_)
        return std::nullopt;
    std::optional<Result> result;
    {
        const std::lock_guard<std::mutex> lock(job_->mutex);
        // Only once its steps have all been taken.
        if (job_->steps.empty())
            result.swap(job_->result);
    }
    if (result)
        job_.reset();
    return result;
}

void ExchangeWorker::run(const std::shared_ptr<Job>& job, Kind kind, const ConfigImage& image, const QString& keepIn)
{
    link_.stopWhen(&job->stop);
    Result result;
    result.kind = kind;
    result.image = image;
    // The mode probe may still owe the routing firmware's marker to a repeat of
    // its frame: it must not reach the exchange as image bytes.
    result.routesMarkers = boot_.SettleOwedReplies(ConfigExchange::kLateReplyLimit);
    ConfigExchange exchange(link_, clock_);
    const ConfigExchange::Progress moved = [&job](const ConfigExchange::Step& step) {
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->steps.push_back(step);
    };
    const bool done = kind == Kind::Receive ? exchange.receiveImage(result.image.rawBytes(), moved)
                                            : exchange.sendImage(image.rawBytes(), moved);
    result.outcome = done ? ConfigExchange::Outcome::Done : exchange.outcome();
    if (!done && link_.stopped() && result.outcome != ConfigExchange::Outcome::LinkLost)
        result.outcome = ConfigExchange::Outcome::Cancelled;
    result.failure = exchange.failure();
    if (done && kind == Kind::Receive && !keepIn.isEmpty())
        result.saved = writeImageFile(keepIn, result.image, &result.whyNotSaved);
    const bool cancelled = result.outcome == ConfigExchange::Outcome::Cancelled;
    if (!cancelled)
        link_.stopWhen(nullptr);
    {
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->result = std::move(result);
    }
    if (cancelled) {
        // Told to stop: the caller has its answer already; what the router still
        // owes arrives here, not in the next exchange.
        link_.stopWhen(&abandon_);
        exchange.quietDown();
        link_.stopWhen(nullptr);
    }
    busy_.fetch_sub(1, std::memory_order_acq_rel);
}
