#pragma once
#include "config/config_document.h"
#include "config/config_exchange.h"
#include "config/config_image.h"
#include "config/settings.h"
#include "core/exchange_worker.h"
#include "core/preferences.h"
#include "core/router_connection.h"
#include "core/router_status.h"
#include "core/session_types.h"
#include "firmware/hex_manager.h"
#include "firmware/update_sequence.h"
#include "link/boot_loader.h"

#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class HidBackend;
class MillisecondClock;
class Trace;

// Everything the program keeps for the whole run, in one owned object, and the
// logic that does not depend on a window: connecting, the 1 ms tick, the
// configuration exchange, files and the firmware update; the preferences kept
// between runs are its Preferences. Faces act
// through its intents and learn where things stand from the RouterStatus it
// publishes to its SessionView.
class Session final : private BootListener, private UpdateListener {
public:
    Session(HidBackend& backend, MillisecondClock& clock, SessionView& view, Trace* trace = nullptr);
    ~Session() override;

    // The work folder, colours and language, kept between runs.
    Preferences& preferences() { return preferences_; }
    const Preferences& preferences() const { return preferences_; }
    // The configuration last received, saved or shipped, from the work folder.
    void loadLastConfiguration();

    // Connecting and the tick.
    void connect();         // close if open, open again, and ask the bootloader for its version
    bool ConnectDevice();
    void tick();
    // False while nothing is queued, sent, awaited or counted down: the tick may
    // then run slowly. It must run every millisecond again the moment a command is
    // queued (SessionView::tickNeeded says so), so an update still sends a packet a tick.
    bool needsFastTick() const;
    // While on, an offline session connects by itself when the router is plugged
    // in, and a router that goes away while nothing runs is reported offline.
    // Never during a configuration exchange or an update.
    void watchForRouter(bool on) { connection_.watch(on); }

    // The configuration being edited: its route and device edits, undo and redo
    // are the document's; receiving, sending, opening and saving are here.
    ConfigDocument& document() { return document_; }
    const ConfigImage& image() const { return document_.image(); }
    // Each starts a job on the router, and is false when it could not start
    // (another job runs). The job runs beside the caller; the tick ends it: a
    // received configuration then replaces the one on screen as an edit that
    // can be undone and is kept as the last configuration, a send marks the
    // configuration as sent. Either logs how it ended.
    // A receive is kept only when two reads of the router agree; a send is done
    // only when the router, read back, holds exactly what was sent.
    bool receiveConfiguration();
    bool sendConfiguration();
    // Stops the running job: a receive or send at once (a cancelled receive
    // changes nothing; a cancelled send may leave the router partly written),
    // an update only before its Erase has gone out (after it, that is said).
    void cancelJob();
    RouterStatus::Job job() const { return status_.job; }
    // The same exchanges for a caller that keeps its own image and has no
    // event loop (qorvctl): each runs the job and ticks until it ends, with
    // its progress, or until `interrupted` is set, which cancels it.
    // `image` is left as it was unless the receive succeeded.
    using ExchangeProgress = ConfigExchange::Progress;
    using ExchangeStep = ConfigExchange::Step;
    using ExchangePhase = ConfigExchange::Phase;
    using ExchangeOutcome = ConfigExchange::Outcome;
    using ExchangeFailure = ConfigExchange::Failure;
    static constexpr int kSendChecks = ConfigExchange::kMaxSendChecks;
    ExchangeOutcome readRouterImage(ConfigImage& image, const ExchangeProgress& progress = {},
                                    const std::atomic<bool>* interrupted = nullptr);
    ExchangeOutcome writeRouterImage(const ConfigImage& image, const ExchangeProgress& progress = {},
                                     const std::atomic<bool>* interrupted = nullptr);
    // What the last failed exchange leaves to say (see ConfigExchange::Failure).
    const ExchangeFailure& exchangeFailure() const { return exchangeFailure_; }
    // What went wrong in the last exchange, as the log and qorvctl both say
    // it; after a send that did not finish, ConfigPartlyWritten follows it.
    LogMessage failureMessage(ExchangeOutcome outcome, bool sending) const;
    // Only a file of exactly one image replaces it; anything else is logged and
    // changes nothing.
    bool openConfiguration(const QString& path);
    bool saveConfiguration(const QString& path);

    // The firmware update: its commands are the update's own; choosing the
    // file is here, because the log names it as the user chose it.
    UpdateSequence& update() { return update_; }
    // `shownName` is how the log names the file; null `chosen`: the dialog was cancelled.
    void chooseFirmware(const std::filesystem::path* chosen, const QString& shownName);
    const FirmwareCheck& firmwareCheck() const { return update_.lastCheck(); }

    const RouterStatus& status() const { return status_; }
    // What the next tick acts on: the routing firmware's marker, else the update's pace.
    SessionMode mode() const;
    bool isOpen() const { return connection_.isOpen(); }

private:
    // BootListener
    void routesModeSeen() override;
    void commandGaveUp(BootCommand command) override;
    void commandQueued() override;
    void linkFailed() override;
    // UpdateListener
    void updateEvent(const UpdateEvent& event) override;

    void stepTaken(UpdateStep step);

    // `forDocument`: the window's exchange, whose end changes the document.
    bool startExchange(ExchangeWorker::Kind kind, const ConfigImage& image, bool forDocument);
    // The tick's part while the exchange runs, and while the router falls quiet after it.
    void followExchange();
    void exchangeEnded(ExchangeWorker::Result& result);
    // Says how the exchange ended and takes in what it received or sent.
    void reportExchange(ConfigExchange::Outcome outcome, bool sending);
    // Starts the exchange for a caller with its own image and ticks until it ends.
    ExchangeOutcome runExchange(ExchangeWorker::Kind kind, const ConfigImage& image, const ExchangeProgress& progress,
                                const std::atomic<bool>* interrupted);
    void followUpdate();
    void endJob();
    void exchangeFailed(ConfigExchange::Outcome outcome, bool sending);
    void dropLink();
    void announceLink(bool open);
    void finishUpdate();
    void publish();
    void watchLink();

    SessionView& view_;
    MillisecondClock& clock_;
    Preferences preferences_;
    ConfigDocument document_;
    RouterConnection connection_;
    CHexManager hex_;
    // The transport is built first; the update, built on it, is then given
    // the bootloader's replies.
    CBootLoader boot_;
    UpdateSequence update_;
    ExchangeWorker exchange_;
    bool exchangeForDocument_ = false;
    ExchangeProgress stepShown_;  // every step of the exchange, for a caller that shows them all
    std::optional<ExchangeWorker::Result> exchangeResult_;  // of the last exchange, for a caller's image

    bool routesModeSeen_ = false;  // the marker arrived; the next tick reports it
    QString firmwareName_;

    RouterStatus status_;
    RouterStatus published_;
    ConfigExchange::Failure exchangeFailure_;
};
