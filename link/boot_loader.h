#pragma once
#include "link/boot_commands.h"
#include "link/boot_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class DeviceLink;
class MillisecondClock;

// Where the transport hands the bootloader's replies: the update that sent the commands.
class BootReplyHandler {
public:
    virtual ~BootReplyHandler() = default;
    // A complete reply with a good CRC to the command last queued; payload is the
    // reply after its code byte.
    virtual void HandleBootReply(BootCommand code, const std::uint8_t* payload, std::size_t length) = 0;
};

// What the transport tells whoever holds the connection.
class BootListener {
public:
    virtual ~BootListener() = default;
    // An input report began with the routes-mode marker: the routing firmware answered.
    virtual void routesModeSeen() = 0;
    // The attempts of the last command ran out without a good reply.
    virtual void commandGaveUp(BootCommand /*lastCommand*/) {}
    // A command was queued: the tick has something to send.
    virtual void commandQueued() {}
    // A read or write of the link failed: the device may be gone.
    virtual void linkFailed() {}
};

// The framed, CRC-checked packet transport of the bootloader, run by the tick:
// each tick calls PollReceive, then ServiceTransmit, on the thread that holds
// the link. One command is outstanding at a time. Its frame goes out at the
// next ServiceTransmit and again each time `timeout` ms pass without its reply,
// `attempts` times in all; a reply reaches the reply handler only when it is
// whole, its CRC is good and its code is the command's own, so a late reply to
// an earlier command cannot pass for this one's. Every buffer is fixed: no
// reply, however long or malformed, writes past one.
class CBootLoader {
public:
    static constexpr std::size_t kBufferSize = 1000;
    static constexpr std::size_t kReceiveBufferSize = 256;
    static constexpr std::uint16_t kReceiveLimit = 253;
    static constexpr std::size_t kReadRequest = 245;
    static constexpr int kRecordsPerPacket = 11;
    // Code, records and CRC must survive escaping every byte: 2 + 2 * 499 = 1000,
    // with room for the address record a repeat carries first.
    static constexpr std::size_t kMaxPacketWithCrc = (kBufferSize - 2) / 2;

    // The Program and Verify payloads come from `firmware`, the chosen file.
    // Replies go to `replies` once there is one (setReplyHandler): the update
    // that handles them is built on this transport, so it comes after it.
    CBootLoader(DeviceLink& link, MillisecondClock& clock, BootListener& listener, FirmwarePayloads& firmware,
                BootReplyHandler* replies = nullptr);
    void setReplyHandler(BootReplyHandler* replies) { replies_ = replies; }

    // Queues a command in place of any before it; the listener hears
    // commandQueued. Program starts again at the file's first record and, as
    // the router acknowledges each packet, queues the next by itself: the
    // handler hears Program once, when the records have run out. Jump is sent
    // once and has no reply. Refused, queueing nothing: a code the bootloader
    // does not know (the command before it stays queued), or a Program whose
    // file cannot be rewound or holds no record.
    bool SendCommand(std::uint8_t code, std::uint16_t attempts, std::uint16_t timeout);
    bool SendCommand(BootCommand command, std::uint16_t attempts, std::uint16_t timeout);
    // Reads at most one input report, never waiting. The routes-mode marker
    // goes to the listener; a whole reply to the command is handed on; once the
    // attempts have run out without one the listener hears commandGaveUp, once.
    // A failed read is told as linkFailed.
    void PollReceive();
    // Writes the command's frame when it is due, in as many 65-byte reports as
    // it takes. A failed write is told as linkFailed, and the frame counts as
    // not sent.
    void ServiceTransmit();
    // Stops sending the command; a reply to it is still taken.
    void ClearTransmit();
    // Drops every input report already waiting and any half-received reply, so
    // that nothing sent before this moment can pass for an answer to what follows.
    void DiscardInput();
    // Stops the pending command and forgets it: a late reply to it is ignored.
    void Forget();
    // Before another reader takes the link: waits for what the last command still
    // owes (a reply to each transmission that got none yet), at most `patience` ms
    // after its last transmission, and drops it. Returns how many routes-mode
    // markers were among it, for the holder of the connection to report: this
    // may run on another reader's thread, where the listener must not be called.
    // The mode probe's repeats are answered this way too. A stopped link ends it.
    int SettleOwedReplies(std::uint32_t patience);

    // A command is still to be sent, or waits for its reply.
    bool commandPending() const { return AttemptsLeft > 0 || State == TransmitState::Waiting; }
    // Whole frames of the last command written so far.
    int transmissions() const { return Transmissions; }
    // The command last queued and not forgotten; none before the first or after Forget.
    std::optional<BootCommand> lastCommand() const { return LastCommand; }
    // Records handed to Program packets since the last programming run began.
    std::size_t programmedRecords() const { return ProgrammedRecords; }

private:
    // Reads and drives the internals the contract above keeps out of reach:
    // for tests and fuzz targets only (link/boot_loader_probe.h).
    friend class BootLoaderProbe;

    enum class TransmitState : std::uint32_t { Idle = 0, Waiting = 1 };

    // Stops at the end of the first complete reply: the rest of the bytes are dropped.
    void FeedReceiver(const std::uint8_t* bytes, std::size_t count);
    // Hands the reply in the receive buffer on (Program queues its next packet).
    void DispatchReply();
    void WriteStream(const std::uint8_t* bytes, std::size_t count);
    int ReadReport(std::uint8_t* buffer, std::size_t length);
    // Transmissions of the last command that no reply has answered yet.
    int owedReplies() const { return Transmissions - Answers; }
    std::size_t appendRecords(std::size_t length);
    bool isRoutesModeMarker(std::size_t count) const;
    std::uint16_t nextRecord();
    // RewindOnProgram: a Program packet starts again at the first record of the
    // file. Only the packets that follow an acknowledged one go on where it stopped.
    bool queue(BootCommand command, std::uint16_t attempts, std::uint16_t timeout, bool RewindOnProgram);

    DeviceLink& link_;
    MillisecondClock& clock_;
    BootListener& listener_;
    BootReplyHandler* replies_;
    FirmwarePayloads& firmware_;

    std::array<std::uint8_t, kBufferSize> TransmitBuffer{};
    std::uint16_t TransmitLength = 0;
    std::array<std::uint8_t, kReceiveBufferSize> ReceiveBuffer{};
    // ReceiveCount, EscapePending and ReplyReady live in the frame receiver.
    BootFrameReceiver Receiver{ReceiveBuffer.data(), kReceiveLimit};
    std::uint16_t AttemptsLeft = 0;
    std::optional<BootCommand> LastCommand;
    bool NoAnswer = false;
    TransmitState State = TransmitState::Idle;
    std::uint16_t SavedAttempts = 0;
    std::uint16_t ReplyTimeout = 0;

    std::array<std::uint8_t, kBufferSize> PacketBuffer{};
    std::uint32_t NextSendTime = 0;
    std::array<std::uint8_t, kReceiveBufferSize> ReportBuffer{};
    std::array<std::uint8_t, 65> OutputReport{};
    // A record that did not fit the previous packet opens the next one.
    std::array<std::uint8_t, kMaxRecordBytes> CarriedRecord{};
    std::uint16_t CarriedLength = 0;
    std::size_t ProgrammedRecords = 0;
    // The frame in TransmitBuffer has not been written yet.
    bool FreshFrame = false;
    int Transmissions = 0;  // of the last command
    int Answers = 0;        // replies or markers seen since it was queued
    std::uint32_t LastTransmission = 0;
    // The router keeps the address base of the last address record it took: a
    // Program packet written again must first set the base that was in force
    // when it was first written, or its records land elsewhere. Its repeats go
    // out from ResendBuffer, which carries that record first.
    AddressBase RunBase;  // in force after the last packet built
    std::array<std::uint8_t, kBufferSize> ResendPacket{};
    std::array<std::uint8_t, kBufferSize> ResendBuffer{};
    std::uint16_t ResendLength = 0;
};
