#pragma once
#include "firmware/update_types.h"
#include "link/router_mode.h"

#include <cstdint>

// Where things stand, as the session publishes it after every change. The window
// derives its buttons from it and a console waits on it; nobody reads log text.
struct RouterStatus {
    enum class Outcome { None, Updated, VerifyFailed, Stopped };
    // The one job that runs on the router at a time, and what it is doing:
    // moving the configuration or the firmware, proving what it moved (the
    // read-backs, Verify), or the count-down while the router restarts.
    enum class Job { None, Receive, Send, Update };
    enum class Stage { Transfer, Check, Countdown };

    bool linkOpen = false;
    bool exchangeReady = false;    // receive and send may be used
    RouterMode mode = RouterMode::Unknown;  // the program the router last said it runs
    int firmwareMajor = 0;         // as the bootloader reported it (signed)
    int firmwareMinor = 0;
    bool fileAccepted = false;     // a firmware file that can be programmed and verified is chosen
    bool updateRunning = false;    // from Erase to the end of the count-down after the Jump
    bool reconnecting = false;     // the end of an update waits for the router to come back
    Outcome outcome = Outcome::None;  // of the last update
    UpdateStop stop = UpdateStop::NoAnswer;  // why, when it stopped
    BootCommand stoppedCommand = BootCommand::Version;  // the command in flight when it stopped
    bool flashErased = false;      // it stopped after the Erase went out
    int routerCrc = 0;             // of the last Verify reply
    int toolCrc = 0;
    std::uint32_t recordsSent = 0;  // records of the file handed to Program packets in this run
    Job job = Job::None;
    Stage stage = Stage::Transfer;
    std::uint32_t jobDone = 0;     // of jobTotal, in the job's own units (bytes, records, ticks)
    std::uint32_t jobTotal = 0;
    // A job, or the quiet after a stopped one: nothing else may use the router yet.
    bool linkBusy = false;

    bool operator==(const RouterStatus& o) const
    {
        return linkOpen == o.linkOpen && exchangeReady == o.exchangeReady && mode == o.mode
            && firmwareMajor == o.firmwareMajor && firmwareMinor == o.firmwareMinor && fileAccepted == o.fileAccepted
            && updateRunning == o.updateRunning && reconnecting == o.reconnecting && outcome == o.outcome
            && stop == o.stop && stoppedCommand == o.stoppedCommand && flashErased == o.flashErased
            && routerCrc == o.routerCrc && toolCrc == o.toolCrc && recordsSent == o.recordsSent && job == o.job
            && stage == o.stage && jobDone == o.jobDone && jobTotal == o.jobTotal && linkBusy == o.linkBusy;
    }
    bool operator!=(const RouterStatus& o) const { return !(*this == o); }
};
