#include "core/session.h"

#include "config/config_files.h"
#include "link/clock.h"
#include "text/texts.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

Session::Session(HidBackend& backend, MillisecondClock& clock, SessionView& view, Trace* trace)
    : view_(view), clock_(clock), preferences_([&view](const LogMessage& message) { view.showError(message); }),
      connection_(backend, clock, trace), boot_(connection_.link(), clock, *this, hex_),
      update_(boot_, hex_, *this), exchange_(connection_.link(), clock, boot_)
{
    boot_.setReplyHandler(&update_);
    boot_.ClearTransmit();
}

Session::~Session() = default;

void Session::loadLastConfiguration()
{
    ConfigImage image = document_.image();
    readImageFile(preferences_.lastConfigPath(), image);
    document_.load(image);
}

void Session::publish()
{
    status_.linkOpen = connection_.isOpen();
    status_.reconnecting = connection_.reconnecting();
    status_.fileAccepted = update_.fileAccepted();
    status_.recordsSent = static_cast<std::uint32_t>(boot_.programmedRecords());
    status_.linkBusy = !exchange_.linkFree();
    if (status_ == published_)
        return;
    published_ = status_;
    view_.statusChanged(status_);
}

void Session::announceLink(bool open)
{
    // A marker read before the link closed tells of a router that is gone.
    if (!open)
        routesModeSeen_ = false;
    view_.logMessage(open ? Msg::Connected : Msg::Offline);
    status_.exchangeReady = open;
    publish();
}

bool Session::ConnectDevice()
{
    const bool open = connection_.link().open();
    announceLink(open);
    return open;
}

void Session::connect()
{
    // The link is the exchange's until it lets go.
    if (!exchange_.linkFree())
        return;
    connection_.close();
    if (ConnectDevice())
        update_.queueVersion();
    publish();
}

SessionMode Session::mode() const
{
    if (routesModeSeen_)
        return SessionMode::RoutesModeSeen;
    switch (update_.pace()) {
    case UpdateSequence::Pace::Running:
        return SessionMode::UpdateProgress;
    case UpdateSequence::Pace::CountingDown:
        return SessionMode::CopyProgress;
    case UpdateSequence::Pace::Idle:
        break;
    }
    return SessionMode::Idle;
}

void Session::tick()
{
    // While the exchange holds the link, the tick only follows it.
    if (status_.job == RouterStatus::Job::Receive || status_.job == RouterStatus::Job::Send || !exchange_.linkFree()) {
        followExchange();
        publish();
        return;
    }
    if (routesModeSeen_ && !connection_.isOpen()) {
        routesModeSeen_ = false;
    } else if (routesModeSeen_) {
        routesModeSeen_ = false;
        view_.logMessage(Msg::RoutesMode);
        status_.mode = RouterMode::Routes;
        status_.exchangeReady = true;
        update_.routesModeSeen();
        boot_.ClearTransmit();
    } else {
        update_.tick();
    }
    if (const std::optional<bool> opened = connection_.retryReconnect())
        announceLink(*opened);
    if (connection_.isOpen()) {
        boot_.PollReceive();
        boot_.ServiceTransmit();
    }
    if (connection_.watching())
        watchLink();
    connection_.endTick();
    followUpdate();
    publish();
}

// How far the update has got, for its bar: records programmed, then Verify,
// then the count-down while the router copies its new firmware.
void Session::followUpdate()
{
    if (status_.job != RouterStatus::Job::Update)
        return;
    const auto records = static_cast<std::uint32_t>(update_.lastCheck().records);
    switch (status_.stage) {
    case RouterStatus::Stage::Transfer:
        status_.jobTotal = std::max<std::uint32_t>(records, 1);
        status_.jobDone = std::min(status_.jobTotal, static_cast<std::uint32_t>(boot_.programmedRecords()));
        break;
    case RouterStatus::Stage::Check:
        status_.jobDone = status_.jobTotal;
        break;
    case RouterStatus::Stage::Countdown:
        status_.jobTotal = UpdateSequence::kCountdownTicks;
        status_.jobDone = std::min(update_.countdownTicks(), status_.jobTotal);
        break;
    }
}

// Only while nothing runs: an update has its own ways with a router that goes
// away (its retries, the wait after the Jump), and an exchange holds the tick.
void Session::watchLink()
{
    if (mode() != SessionMode::Idle || update_.updateAll() || connection_.reconnecting())
        return;
    switch (connection_.look()) {
    case RouterConnection::Plug::PulledOut:
        boot_.Forget();
        announceLink(false);
        break;
    case RouterConnection::Plug::PluggedIn:
        connect();
        break;
    case RouterConnection::Plug::Nothing:
        break;
    }
}

bool Session::needsFastTick() const
{
    return status_.job != RouterStatus::Job::None || !exchange_.linkFree() || mode() != SessionMode::Idle || connection_.reconnecting() || boot_.commandPending();
}

// The count-down is over, but a real router may still be copying its flash: it is
// looked for again every kReconnectInterval until kReconnectPatience has passed.
void Session::finishUpdate()
{
    view_.logMessage(Msg::Updated);
    status_.mode = RouterMode::Routes;
    status_.updateRunning = false;
    endJob();
    status_.outcome = RouterStatus::Outcome::Updated;
    update_.routesModeSeen();
    if (connection_.reopenAfterRestart()) {
        announceLink(true);
        return;
    }
    status_.exchangeReady = false;
}

void Session::routesModeSeen()
{
    // During the count-down after an update a connect the user pressed is
    // answered by the new firmware's marker; the update's own end reports the
    // router then, and must not be lost to it.
    if (update_.pace() == UpdateSequence::Pace::CountingDown)
        return;
    routesModeSeen_ = true;
}

void Session::commandGaveUp(BootCommand command)
{
    // A Jump is sent once and never answered: the router restarts.
    if (command == BootCommand::Jump)
        return;
    view_.commandGaveUp(command);
    update_.commandGaveUp();
}

void Session::commandQueued()
{
    view_.tickNeeded();
}

void Session::chooseFirmware(const std::filesystem::path* chosen, const QString& shownName)
{
    firmwareName_ = shownName;
    update_.chooseFile(chosen);
}

// Each step is logged first, then changes what the session shows.
void Session::updateEvent(const UpdateEvent& event)
{
    using Kind = UpdateEvent::Kind;
    switch (event.kind) {
    case Kind::Version:
        view_.logMessage(Mention::UpdateMode{event.major, event.minor});
        status_.mode = RouterMode::Update;
        status_.firmwareMajor = event.major;
        status_.firmwareMinor = event.minor;
        status_.exchangeReady = false;
        break;
    case Kind::FileAccepted:
        view_.logMessage(Mention::HexFileAccepted{firmwareName_});
        break;
    case Kind::FileRefused:
        view_.logMessage(Mention::HexFileRefused{firmwareName_});
        // That line says all there is to say of a file that is no QORV firmware at
        // all; of one that is, the reason it cannot be programmed whole follows.
        if (!event.check.ok() && event.check.problem != FirmwareProblem::Signature
            && event.check.problem != FirmwareProblem::Unreadable)
            view_.logMessage(Mention::FirmwareProblem{event.check.problem, event.check.line});
        break;
    case Kind::Step:
        view_.logMessage(Mention::UpdateStep{event.step});
        stepTaken(event.step);
        break;
    case Kind::Verified:
        view_.logMessage(Mention::CrcLine{event.routerCrc, event.toolCrc});
        if (event.match)
            view_.logMessage(Msg::VerifyComplete);
        status_.routerCrc = event.routerCrc;
        status_.toolCrc = event.toolCrc;
        break;
    case Kind::Stopped:
        view_.logMessage(Mention::UpdateStopped{event.stop});
        view_.logMessage(event.flashErased ? Msg::FlashLeftErased : Msg::FirmwareUntouched);
        status_.updateRunning = false;
        endJob();
        status_.outcome = RouterStatus::Outcome::Stopped;
        status_.stop = event.stop;
        status_.stoppedCommand = event.command;
        status_.flashErased = event.flashErased;
        break;
    case Kind::Star:
        view_.progressStep();
        return;
    case Kind::Restarted:
        finishUpdate();
        break;
    }
    publish();
}

// What a step of the update changes besides the log.
void Session::stepTaken(UpdateStep step)
{
    switch (step) {
    case UpdateStep::Erasing:
        status_.updateRunning = true;
        status_.outcome = RouterStatus::Outcome::None;
        status_.job = RouterStatus::Job::Update;
        status_.stage = RouterStatus::Stage::Transfer;
        status_.jobDone = 0;
        break;
    case UpdateStep::Copying:
        status_.stage = RouterStatus::Stage::Countdown;
        break;
    case UpdateStep::VerifyFailed:
        status_.updateRunning = false;
        status_.outcome = RouterStatus::Outcome::VerifyFailed;
        endJob();
        break;
    case UpdateStep::Verifying:
        status_.stage = RouterStatus::Stage::Check;
        break;
    case UpdateStep::Erased:
    case UpdateStep::SendingFirmware:
    case UpdateStep::FirmwareSent:
        break;
    }
}

// A router that stopped answering keeps its link, as the design has it: the user
// reconnects to enable the exchange again. One that is gone loses it. Every
// failure first says what went wrong.
LogMessage Session::failureMessage(ExchangeOutcome outcome, bool sending) const
{
    const ConfigExchange::Failure& failure = exchangeFailure_;
    switch (outcome) {
    case ConfigExchange::Outcome::Done:
    case ConfigExchange::Outcome::LinkLost:
        break;
    case ConfigExchange::Outcome::NoAnswer:
        if (!failure.answeredAny)
            return status_.mode == RouterMode::Routes ? Msg::QuietAfterProbe : Msg::NoConfigAnswer;
        if (sending && failure.phase == ConfigExchange::Phase::Check)
            return Mention::StoppedWhileChecking{static_cast<int>(failure.bytesMoved)};
        return Mention::StoppedAnswering{static_cast<int>(failure.bytesMoved)};
    case ConfigExchange::Outcome::WrongAck:
        return Mention::WrongAck{failure.acknowledged, failure.block};
    case ConfigExchange::Outcome::NotKept: {
        QStringList offsets;
        for (std::size_t offset : failure.blocksNotKept)
            offsets << offsetText(offset);
        return Mention::BlocksNotKept{offsets.join(QStringLiteral(", "))};
    }
    case ConfigExchange::Outcome::Unconfirmed:
        return sending ? Msg::SendUnconfirmed : Msg::ReceiveUnconfirmed;
    case ConfigExchange::Outcome::Cancelled:
        return sending ? Msg::SendCancelled : Msg::ReceiveCancelled;
    }
    return Msg::Offline;
}

void Session::exchangeFailed(ConfigExchange::Outcome outcome, bool sending)
{
    switch (outcome) {
    case ConfigExchange::Outcome::Done:
        return;
    case ConfigExchange::Outcome::LinkLost:
        dropLink();  // its line says what went wrong
        break;
    case ConfigExchange::Outcome::NoAnswer:
    case ConfigExchange::Outcome::WrongAck:
        view_.logMessage(failureMessage(outcome, sending));
        view_.logMessage(Msg::Offline);
        status_.exchangeReady = false;
        break;
    default:
        view_.logMessage(failureMessage(outcome, sending));
        break;
    }
    if (sending)
        view_.logMessage(Msg::ConfigPartlyWritten);
    publish();
}

// The router is gone: its link is closed and that is said once.
void Session::dropLink()
{
    connection_.closeLost();
    boot_.Forget();
    announceLink(false);
}

void Session::linkFailed()
{
    if (!update_.updateAll()) {
        connection_.markLost();
        return;
    }
    // An update stops at once: there is nobody left to answer its retries.
    update_.linkFailed();
    dropLink();
}

void Session::endJob()
{
    status_.job = RouterStatus::Job::None;
    status_.stage = RouterStatus::Stage::Transfer;
    status_.jobDone = 0;
    status_.jobTotal = 0;
}

bool Session::startExchange(ExchangeWorker::Kind kind, const ConfigImage& image, bool forDocument)
{
    if (status_.job != RouterStatus::Job::None || !exchange_.linkFree())
        return false;
    exchangeForDocument_ = forDocument;
    exchangeResult_.reset();
    status_.job = kind == ExchangeWorker::Kind::Receive ? RouterStatus::Job::Receive : RouterStatus::Job::Send;
    status_.stage = RouterStatus::Stage::Transfer;
    status_.jobDone = 0;
    status_.jobTotal = 2 * kImageSize;
    exchange_.start(kind, image,
                    forDocument && kind == ExchangeWorker::Kind::Receive ? preferences_.lastConfigPath() : QString());
    publish();
    view_.tickNeeded();
    return true;
}

void Session::followExchange()
{
    const std::vector<ConfigExchange::Step> steps = exchange_.takeSteps();
    if (!steps.empty()) {
        if (stepShown_)
            std::for_each(steps.begin(), steps.end(), stepShown_);
        const ConfigExchange::Step& step = steps.back();
        status_.stage = step.phase == ConfigExchange::Phase::Check ? RouterStatus::Stage::Check : RouterStatus::Stage::Transfer;
        status_.jobTotal = static_cast<std::uint32_t>(std::max<std::size_t>(step.total, 2 * kImageSize));
        status_.jobDone = static_cast<std::uint32_t>(std::min<std::size_t>(step.done, status_.jobTotal));
    }
    if (std::optional<ExchangeWorker::Result> result = exchange_.takeResult())
        exchangeEnded(*result);
}

void Session::exchangeEnded(ExchangeWorker::Result& result)
{
    const bool sending = result.kind == ExchangeWorker::Kind::Send;
    endJob();
    // Published before the outcome is written: a window that gives the focus
    // back does so first, and a screen reader then speaks the outcome after
    // the focus instead of dropping it under it.
    publish();
    exchangeFailure_ = result.failure;
    const ConfigExchange::Outcome outcome = result.outcome;
    const bool markerOwed = result.routesMarkers > 0;
    exchangeResult_ = std::move(result);
    reportExchange(outcome, sending);
    // The routing firmware's answer to the connect's question, which the
    // exchange collected on its way, tells of the router only if the exchange
    // left it answering on an open link: a router that went away or fell
    // silent waits for the user to connect again.
    if (markerOwed && connection_.isOpen() && status_.exchangeReady)
        routesModeSeen();
}

void Session::reportExchange(ConfigExchange::Outcome outcome, bool sending)
{
    // A caller with its own image words a cancel itself: nothing on screen was meant.
    if (outcome == ConfigExchange::Outcome::Cancelled && !exchangeForDocument_)
        return;
    if (outcome != ConfigExchange::Outcome::Done) {
        exchangeFailed(outcome, sending);
        return;
    }
    if (!exchangeForDocument_)
        return;
    if (sending) {
        document_.markStored();
        view_.logMessage(Msg::ConfigSent);
        return;
    }
    document_.replaceStored(exchangeResult_->image, {EditKind::Receive, {}, {}});
    // Kept as the last configuration by the exchange's own thread.
    if (exchangeResult_->saved)
        document_.markStored();
    else
        view_.logMessage(Mention::UnableToSave{QDir::toNativeSeparators(preferences_.lastConfigPath()),
                                                exchangeResult_->whyNotSaved});
    view_.logMessage(Msg::ConfigReceived);
}

void Session::cancelJob()
{
    switch (status_.job) {
    case RouterStatus::Job::Receive:
    case RouterStatus::Job::Send:
        exchange_.cancel();
        break;
    case RouterStatus::Job::Update:
        if (!update_.cancel())
            view_.logMessage(Msg::UpdateNotCancellable);
        break;
    case RouterStatus::Job::None:
        break;
    }
}

ConfigExchange::Outcome Session::runExchange(ExchangeWorker::Kind kind, const ConfigImage& image,
                                             const ExchangeProgress& progress, const std::atomic<bool>* interrupted)
{
    // The router may still be falling quiet after a cancelled exchange.
    while (!exchange_.linkFree()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tick();
    }
    if (!startExchange(kind, image, false))
        return ConfigExchange::Outcome::Cancelled;
    bool cancelled = false;
    stepShown_ = progress;
    while (status_.job != RouterStatus::Job::None) {
        if (interrupted && interrupted->load() && !cancelled) {
            cancelJob();
            cancelled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        tick();
    }
    stepShown_ = nullptr;
    return exchangeResult_ ? exchangeResult_->outcome : ConfigExchange::Outcome::LinkLost;
}

ConfigExchange::Outcome Session::readRouterImage(ConfigImage& image, const ExchangeProgress& progress,
                                                 const std::atomic<bool>* interrupted)
{
    const ConfigExchange::Outcome outcome = runExchange(ExchangeWorker::Kind::Receive, image, progress, interrupted);
    if (outcome == ConfigExchange::Outcome::Done)
        image = exchangeResult_->image;
    return outcome;
}

ConfigExchange::Outcome Session::writeRouterImage(const ConfigImage& image, const ExchangeProgress& progress,
                                                  const std::atomic<bool>* interrupted)
{
    return runExchange(ExchangeWorker::Kind::Send, image, progress, interrupted);
}

bool Session::receiveConfiguration()
{
    return startExchange(ExchangeWorker::Kind::Receive, document_.image(), true);
}

bool Session::sendConfiguration()
{
    return startExchange(ExchangeWorker::Kind::Send, document_.image(), true);
}

bool Session::openConfiguration(const QString& path)
{
    ConfigImage image;
    const ConfigurationRead read = readConfigurationFile(path, image);
    switch (read.result) {
    case ConfigurationRead::Result::Read:
        document_.replace(image, {EditKind::Open, QFileInfo(path).fileName(), {}});
        return true;
    case ConfigurationRead::Result::Unreadable:
        view_.logMessage(Mention::UnableToOpen{QDir::toNativeSeparators(path)});
        return false;
    case ConfigurationRead::Result::WrongSize:
        view_.logMessage(Mention::WrongConfigSize{QDir::toNativeSeparators(path), read.size});
        return false;
    }
    return false;
}

bool Session::saveConfiguration(const QString& path)
{
    QString why;
    if (writeImageFile(path, document_.image(), &why)) {
        document_.markStored();
        return true;
    }
    view_.logMessage(Mention::UnableToSave{QDir::toNativeSeparators(path), why});
    return false;
}
