#pragma once
#include "firmware/firmware_check.h"
#include "firmware/update_types.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <variant>

// The interface languages. The stored setting is the number: 0 Spanish, and any
// other value English.
enum class UiLanguage : int { Spanish = 0, English = 1 };

// Every message the program writes, by meaning. The texts of all languages live
// in one table (texts.cpp) and are chosen when a message is written.
enum class Msg {
    Connected,
    Offline,
    RoutesMode,
    Updated,
    ConfigReceived,
    ConfigSent,
    UpdateMode,
    HexFileAccepted,
    HexFileRefused,
    UpdateStep,
    CrcLine,
    VerifyComplete,
    UnableToSave,
    UnableToWrite,  // shown in the error box
    FirmwareProblem,  // follows HexFileRefused
    UpdateStopped,
    RouteTableFull,
    FlashLeftErased,     // after UpdateStopped, when the Erase had gone out
    FirmwareUntouched,   // after UpdateStopped, when it had not
    ConfigPartlyWritten, // after a send that did not finish
    ReceiveUnconfirmed,  // two reads of the configuration did not agree
    UnableToOpen,
    WrongConfigSize,
    NoConfigAnswer,      // a receive or send got no reply at all
    QuietAfterProbe,     // ... from a router that answered when connected
    StoppedAnswering,
    StoppedWhileChecking,
    WrongAck,
    BlocksNotKept,
    SendUnconfirmed,     // the read-backs of a send did not agree
    ReceiveCancelled,    // stopped by the user; nothing changed
    SendCancelled,       // stopped by the user; ConfigPartlyWritten follows
    UpdateNotCancellable,  // asked to stop an update after its Erase went out
};

// What a message mentions, one type per message that mentions anything, each
// naming its message: a message is built with exactly the details its text
// needs, and the wording (texts.cpp) has one case per type, which the build
// checks is there.
namespace Mention {
struct UpdateMode {
    static constexpr Msg kId = Msg::UpdateMode;
    int major = 0;
    int minor = 0;
};
struct HexFileAccepted {
    static constexpr Msg kId = Msg::HexFileAccepted;
    QString file;
};
struct HexFileRefused {
    static constexpr Msg kId = Msg::HexFileRefused;
    QString file;
};
struct UpdateStep {
    static constexpr Msg kId = Msg::UpdateStep;
    ::UpdateStep step = ::UpdateStep::Erasing;
};
struct CrcLine {
    static constexpr Msg kId = Msg::CrcLine;
    int routerCrc = 0;
    int toolCrc = 0;
};
struct UnableToSave {
    static constexpr Msg kId = Msg::UnableToSave;
    QString file;
    QString reason;  // the system's
};
struct UnableToWrite {
    static constexpr Msg kId = Msg::UnableToWrite;
    QString settingsFile;
};
struct FirmwareProblem {
    static constexpr Msg kId = Msg::FirmwareProblem;
    ::FirmwareProblem problem = ::FirmwareProblem::None;
    int line = 0;  // 0 when the problem belongs to no line
};
struct UpdateStopped {
    static constexpr Msg kId = Msg::UpdateStopped;
    UpdateStop stop = UpdateStop::NoAnswer;
};
struct UnableToOpen {
    static constexpr Msg kId = Msg::UnableToOpen;
    QString file;
};
struct WrongConfigSize {
    static constexpr Msg kId = Msg::WrongConfigSize;
    QString file;
    qint64 size = 0;
};
struct StoppedAnswering {
    static constexpr Msg kId = Msg::StoppedAnswering;
    int bytes = 0;  // of the image, moved before it went quiet
};
struct StoppedWhileChecking {
    static constexpr Msg kId = Msg::StoppedWhileChecking;
    int bytes = 0;  // read back before it went quiet
};
struct WrongAck {
    static constexpr Msg kId = Msg::WrongAck;
    std::size_t acknowledged = 0;  // the offset the router named
    std::size_t block = 0;         // the block's own offset
};
struct BlocksNotKept {
    static constexpr Msg kId = Msg::BlocksNotKept;
    QString offsets;  // as the log lists them
};
} // namespace Mention

// One message: a Msg alone when it mentions nothing, else its Mention.
class LogMessage {
public:
    using Content = std::variant<Msg, Mention::UpdateMode, Mention::HexFileAccepted, Mention::HexFileRefused,
                                 Mention::UpdateStep, Mention::CrcLine, Mention::UnableToSave, Mention::UnableToWrite,
                                 Mention::FirmwareProblem, Mention::UpdateStopped, Mention::UnableToOpen,
                                 Mention::WrongConfigSize, Mention::StoppedAnswering, Mention::StoppedWhileChecking,
                                 Mention::WrongAck, Mention::BlocksNotKept>;

    // Whether a message's text needs details, so that it is built from its Mention.
    static constexpr bool mentions(Msg message) { return mentions(message, std::make_index_sequence<std::variant_size_v<Content>>{}); }

    LogMessage(Msg message) : content_(message) { Q_ASSERT(!mentions(message)); }  // NOLINT: a bare Msg is a whole message
    template <typename M, typename = decltype(M::kId)>
    LogMessage(M mention) : content_(std::move(mention)) {}  // NOLINT: so is a Mention

    Msg id() const
    {
        return std::visit([](const auto& content) { return idOf(content); }, content_);
    }
    // What it mentions, when it is that message.
    template <typename M>
    const M* mention() const { return std::get_if<M>(&content_); }
    const Content& content() const { return content_; }

private:
    static constexpr Msg idOf(Msg message) { return message; }
    template <typename M>
    static constexpr Msg idOf(const M&) { return M::kId; }
    template <typename T>
    static constexpr bool names(Msg message)
    {
        if constexpr (std::is_same_v<T, Msg>)
            return false;
        else
            return T::kId == message;
    }
    template <std::size_t... I>
    static constexpr bool mentions(Msg message, std::index_sequence<I...>)
    {
        return (names<std::variant_alternative_t<I, Content>>(message) || ...);
    }

    Content content_;
};
