/*
 * Runs the router's firmware update over the bootloader link: single commands, the choice of a
 * firmware file, and the chained update, where startUpdate sends Erase and each bootloader reply
 * reaching HandleBootReply sends the next command (Program, Verify, then Jump on a match).
 * UpdateAll marks a chained run and is read by every handler; pace_ decides what tick does.
 * Verify's expected CRC and length are captured when Verify is queued, and the reply is compared
 * against that capture. startUpdate does nothing until chooseFile has accepted a file.
 */
#include "firmware/update_sequence.h"

#include "firmware/hex_manager.h"
#include "link/boot_loader.h"
#include "link/little_endian.h"

namespace {
// Passed unchanged to SendCommand as its attempt count and timeout.
struct CommandTiming {
    std::uint16_t attempts;
    std::uint16_t timeout;
};
constexpr CommandTiming kVersion{3, 400};
// The chained update's Erase gets a longer timeout than the single Erase command.
constexpr CommandTiming kUpdateErase{3, 7000};
constexpr CommandTiming kErase{3, 5000};
constexpr CommandTiming kProgram{3, 500};
constexpr CommandTiming kVerify{3, 7000};
// Sent once: HandleBootReply takes no action on a Jump reply.
constexpr CommandTiming kJump{1, 10};

// Returns SendCommand's result; only the chained Program after Erase checks it.
bool send(CBootLoader& boot, BootCommand command, CommandTiming timing)
{
    return boot.SendCommand(command, timing.attempts, timing.timeout);
}
} // namespace

UpdateSequence::UpdateSequence(CBootLoader& boot, CHexManager& file, UpdateListener& listener)
    : boot_(boot), file_(file), listener_(listener)
{
}

void UpdateSequence::queueVersion() { send(boot_, BootCommand::Version, kVersion); }
void UpdateSequence::erase() { send(boot_, BootCommand::Erase, kErase); }
void UpdateSequence::program() { send(boot_, BootCommand::Program, kProgram); }
void UpdateSequence::verify() { queueVerify(); }
void UpdateSequence::jump() { send(boot_, BootCommand::Jump, kJump); }

// The reply is compared with what this Verify carries: the held file's range,
// whose CRC was computed once, when the file was read.
void UpdateSequence::queueVerify()
{
    // Reset first, so when no file is held (verifyRange returns false) the CRC and length read
    // back as zero.
    verifyAsked_ = VerifyRange{};
    verifyKnown_ = file_.verifyRange(verifyAsked_);
    send(boot_, BootCommand::Verify, kVerify);
}

bool UpdateSequence::ImageCrc(std::uint16_t& crc, std::uint32_t& length) const
{
    crc = verifyAsked_.crc;
    length = verifyAsked_.length;
    return verifyKnown_;
}

void UpdateSequence::event(UpdateEvent::Kind kind)
{
    listener_.updateEvent(UpdateEvent(kind));
}

// Shows one star every kProgressDelay + 1 ticks: with 25, every 26th tick, the first one 26 ticks
// after start.
bool UpdateSequence::starOnTick()
{
    if (progressDelay_ != 0) {
        --progressDelay_;
        return false;
    }
    event(UpdateEvent::Kind::Star);
    progressDelay_ = kProgressDelay;
    return true;
}

void UpdateSequence::tick()
{
    switch (pace_) {
    case Pace::Idle:
        break;
    case Pace::Running:
        starOnTick();
        break;
    // progressDelay_ is not reset at the Jump, so the first count-down star may come early; 15
    // stars of 26 ticks bound it at 390 ticks, kCountdownTicks.
    case Pace::CountingDown:
        ++countdownTicks_;
        if (!starOnTick())
            break;
        // Restarted follows the 15th star after the Jump, once the 14 of kCopyCountdown are used
        // up.
        if (copyCountdown_ != 0) {
            --copyCountdown_;
            break;
        }
        pace_ = Pace::Idle;
        event(UpdateEvent::Kind::Restarted);
        break;
    }
}

void UpdateSequence::report(UpdateStep step)
{
    UpdateEvent event(UpdateEvent::Kind::Step);
    event.step = step;
    listener_.updateEvent(event);
}

void UpdateSequence::chooseFile(const std::filesystem::path* chosen)
{
    // A file is taken only when every record in it can be programmed and verified:
    // anything less could end in a success over flash that was never checked.
    UpdateEvent event(UpdateEvent::Kind::FileRefused);
    // With no file, check keeps its default None, yet the event stays FileRefused and
    // fileAccepted_ false.
    if (chosen) {
        file_.OpenHexFile(*chosen);
        event.check = file_.Check();
    }
    fileAccepted_ = chosen && event.check.ok();
    lastCheck_ = event.check;
    if (fileAccepted_)
        event.kind = UpdateEvent::Kind::FileAccepted;
    listener_.updateEvent(event);
}

void UpdateSequence::stop(UpdateStop reason)
{
    UpdateEvent event(UpdateEvent::Kind::Stopped);
    event.stop = reason;
    // With no command known, the flash is taken to be erased: the safe thing to say.
    const std::optional<BootCommand> command = boot_.lastCommand();
    event.command = command.value_or(BootCommand::Erase);
    // An Erase that never went out left the flash as it was.
    event.flashErased = !(command == BootCommand::Erase && boot_.transmissions() == 0);
    // Cleared before the listener hears of the stop, so handlers it calls see no running update.
    UpdateAll = false;
    pace_ = Pace::Idle;
    boot_.Forget();
    listener_.updateEvent(event);
}

void UpdateSequence::commandGaveUp()
{
    // Outside a chained update a single command's give-up stops nothing.
    if (UpdateAll)
        stop(UpdateStop::NoAnswer);
}

void UpdateSequence::linkFailed()
{
    if (UpdateAll)
        stop(UpdateStop::RouterGone);
}

bool UpdateSequence::cancel()
{
    // Counting down, the router already copies its new firmware.
    if (pace_ == Pace::CountingDown)
        return false;
    // No update runs, so there is nothing to stop.
    if (!UpdateAll)
        return true;
    if (boot_.lastCommand() != BootCommand::Erase || boot_.transmissions() != 0)
        return false;
    stop(UpdateStop::Cancelled);
    return true;
}

void UpdateSequence::startUpdate()
{
    if (!fileAccepted_)
        return;
    // Replies still waiting from an earlier attempt or update must not drive this one.
    boot_.DiscardInput();
    UpdateAll = true;
    pace_ = Pace::Running;
    send(boot_, BootCommand::Erase, kUpdateErase);
    report(UpdateStep::Erasing);
}

void UpdateSequence::HandleBootReply(BootCommand code, const std::uint8_t* payload, std::size_t length)
{
    // Reads past the payload as 0: a one-byte Version reply gives minor 0.
    auto byte = [&](std::size_t i) -> std::uint8_t { return i < length ? payload[i] : 0; };
    switch (code) {
    case BootCommand::Version: {
        boot_.ClearTransmit();
        UpdateEvent event(UpdateEvent::Kind::Version);
        event.major = static_cast<std::int8_t>(byte(0));
        event.minor = static_cast<std::int8_t>(byte(1));
        listener_.updateEvent(event);
        break;
    }
    case BootCommand::Erase:
        report(UpdateStep::Erased);
        if (UpdateAll) {
            // A Program that cannot be sent stops the update as NoRecord, before any
            // SendingFirmware report.
            if (!send(boot_, BootCommand::Program, kProgram)) {
                stop(UpdateStop::NoRecord);
                break;
            }
            report(UpdateStep::SendingFirmware);
        }
        break;
    case BootCommand::Program:
        report(UpdateStep::FirmwareSent);
        if (UpdateAll) {
            queueVerify();
            report(UpdateStep::Verifying);
        }
        break;
    case BootCommand::Verify: {
        UpdateEvent event(UpdateEvent::Kind::Verified);
        const std::uint8_t crc[2] = {byte(0), byte(1)};
        event.routerCrc = LittleEndian::get16(crc);
        std::uint16_t toolCrc = 0;
        std::uint32_t covered = 0;
        // Without a firmware file, or with an empty range, nothing was compared:
        // never a match.
        const bool held = ImageCrc(toolCrc, covered);
        event.toolCrc = toolCrc;
        // An empty covered range fails even when both CRCs are zero.
        event.match = held && covered > 0 && event.routerCrc == toolCrc;
        const bool match = event.match;
        listener_.updateEvent(event);
        // Taken before clearing UpdateAll, which every Verify reply ends, chained or single.
        const bool chained = UpdateAll;
        UpdateAll = false;
        if (!match) {
            pace_ = Pace::Idle;
            report(UpdateStep::VerifyFailed);
            break;
        }
        // A single Verify that matches sends no Jump and leaves pace_ as it was.
        if (chained) {
            send(boot_, BootCommand::Jump, kJump);
            pace_ = Pace::CountingDown;
            copyCountdown_ = kCopyCountdown;
            countdownTicks_ = 0;
            report(UpdateStep::Copying);
        }
        break;
    }
    case BootCommand::Jump:
        break;
    }
}
