#pragma once
#include "firmware/firmware_check.h"
#include "firmware/update_types.h"
#include "link/boot_loader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

class CHexManager;

// What happened in the update, in the order it happened; the listener turns each
// into its log line and into the session's state.
struct UpdateEvent {
    enum class Kind {
        Version,          // major, minor
        FileAccepted,
        FileRefused,      // check: the first problem (None when no file was chosen)
        Step,             // step
        Verified,         // routerCrc, toolCrc, match
        Stopped,          // stop
        Star,             // one more step of progress, shown as a star
        Restarted,        // the count-down after the Jump is over: the update has ended
    };
    explicit UpdateEvent(Kind what) : kind(what) {}

    Kind kind;
    UpdateStep step = UpdateStep::Erasing;
    int major = 0;
    int minor = 0;
    int routerCrc = 0;
    int toolCrc = 0;
    bool match = false;
    FirmwareCheck check;
    UpdateStop stop = UpdateStop::NoAnswer;
    // Stopped: the Erase had gone out, so the router holds no firmware and waits
    // in its bootloader for another update.
    bool flashErased = false;
    // Stopped: the command that got no answer.
    BootCommand command = BootCommand::Version;
};

class UpdateListener {
public:
    virtual ~UpdateListener() = default;
    virtual void updateEvent(const UpdateEvent& event) = 0;
};

// The firmware update in one place: the chosen file, the single bootloader
// commands, and the chained update driven by the bootloader's replies,
// which the transport hands here: Erase, Program packets until the records run
// out, Verify against the file's own CRC, and Jump on a match.
class UpdateSequence final : public BootReplyHandler {
public:
    // Ticks between two stars of progress, less one.
    static constexpr std::int32_t kProgressDelay = 25;
    // Stars after the one that follows the Jump, while the router copies its
    // new firmware: the count-down.
    static constexpr std::int32_t kCopyCountdown = 14;
    // The count-down's ticks at most: its first star keeps the stars' pace.
    static constexpr std::uint32_t kCountdownTicks = (kCopyCountdown + 1) * (kProgressDelay + 1);
    // How the update uses the tick: not at all; a star now and then while it
    // erases, programs and verifies; the count-down after the Jump.
    enum class Pace { Idle, Running, CountingDown };

    UpdateSequence(CBootLoader& boot, CHexManager& file, UpdateListener& listener);

    // Asks the bootloader for its version.
    void queueVersion();
    // Null when no file was chosen. The file is taken only when every record in it
    // can be programmed and verified.
    void chooseFile(const std::filesystem::path* chosen);
    // The whole update, chained: Erase, Program, Verify, and Jump on a match.
    void startUpdate();
    // Single commands.
    void erase();
    void program();
    void verify();
    void jump();

    void HandleBootReply(BootCommand code, const std::uint8_t* payload, std::size_t length) override;
    // A command of the running update got no answer within its attempts.
    void commandGaveUp();
    // The link failed while an update ran: it stops at once.
    void linkFailed();
    // The user asks to stop the running update: granted (true) only while its
    // Erase has not gone out, since after it the router holds no firmware until
    // the update ends.
    bool cancel();
    // The routing firmware answered: the chosen file no longer enables an update.
    void routesModeSeen() { fileAccepted_ = false; }

    // Once a tick: the stars of progress and the count-down (UpdateEvent Star
    // and Restarted).
    void tick();
    Pace pace() const { return pace_; }
    // Ticks of the count-down gone by, of kCountdownTicks.
    std::uint32_t countdownTicks() const { return countdownTicks_; }

    bool updateAll() const { return UpdateAll; }
    bool fileAccepted() const { return fileAccepted_; }
    // What the check of the last chosen file found.
    const FirmwareCheck& lastCheck() const { return lastCheck_; }

private:
    void report(UpdateStep step);
    void queueVerify();
    // The tool's CRC of the image the last Verify asked the router to check, and
    // the length it covers; false when that Verify had no file to cover, or
    // before any Verify.
    bool ImageCrc(std::uint16_t& crc, std::uint32_t& length) const;
    // Ends a running update that cannot go on, and says why.
    void stop(UpdateStop reason);
    bool starOnTick();  // true on the tick that showed a star
    void event(UpdateEvent::Kind kind);

    CBootLoader& boot_;
    CHexManager& file_;
    UpdateListener& listener_;
    bool UpdateAll = false;
    bool fileAccepted_ = false;
    FirmwareCheck lastCheck_;
    VerifyRange verifyAsked_;
    bool verifyKnown_ = false;
    Pace pace_ = Pace::Idle;
    std::int32_t progressDelay_ = kProgressDelay;
    std::int32_t copyCountdown_ = 0;
    std::uint32_t countdownTicks_ = 0;
};
