/*
 * Carries out the qorvctl commands. Some work on files alone: show, diff, hexInfo, import and
 * names read a configuration, firmware or JSON file and print text or JSON. The others reach the
 * router through a Connection, which owns a Session fed by the access's backend and clock. Before
 * any exchange, probe opens the device and ticks the session until the ConsoleView publishes a
 * mode, and modeError turns that into an exit code. Transfers draw a Progress bar on the error
 * stream, and exchangeError maps a failed transfer to an exit code; each command returns kExitOk
 * or one such code.
 */
#include "cli/commands.h"

#include "cli/config_edit.h"
#include "cli/config_text.h"
#include "cli/platform.h"
#include "config/config_document.h"
#include "config/config_files.h"
#include "core/session.h"
#include "firmware/hex_manager.h"
#include "link/boot_commands.h"
#include "link/clock.h"
#include "text/cli_texts.h"
#include "text/texts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <array>
#include <memory>
#include <optional>
#include <cerrno>
#include <cstring>
#include <set>

namespace {
constexpr std::uint32_t kProbeMilliseconds = 1500;     // three Version attempts, 400 ms apart, and a margin
// Upper bound on the whole update loop, counted on the access clock from startUpdate: 30 * 60 *
// 1000 = 1,800,000 ms.
constexpr std::uint32_t kUpdateMilliseconds = 30 * 60 * 1000;

void print(std::FILE* stream, const QString& text)
{
    Platform::write(stream, text);
}

// A complaint: the program's name, what went wrong, and a line end.
void complain(std::FILE* stream, const QString& text)
{
    print(stream, QStringLiteral("qorvctl: %1\n").arg(text));
}

// JSON is UTF-8 whatever the terminal's code page (on Windows the local 8-bit
// encoding is not): written as its bytes.
void printJson(std::FILE* stream, const QJsonObject& object)
{
    // Flushed at once, so the JSON is complete on the stream even when a complaint or an exit
    // follows straight after.
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Indented);
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stream);
    std::fflush(stream);
}

// The one reader of configuration files, strict here: a configuration is
// exactly kImageSize bytes, and anything else is refused rather than shown
// half made up. False (with the reason on `err`) when refused.
bool readConfiguration(const QString& path, ConfigImage& image, std::FILE* err, UiLanguage language,
                       std::optional<CliText> nothingDone = std::nullopt)
{
    // Every named result returns inside the switch; the trailing return covers a result outside
    // the three cases, so the function always answers.
    const ConfigurationRead read = readConfigurationFile(path, image);
    switch (read.result) {
    case ConfigurationRead::Result::Read:
        return true;
    case ConfigurationRead::Result::Unreadable:
        complain(err, cliText(CliText::CannotRead, language).arg(path));
        return false;
    case ConfigurationRead::Result::WrongSize: {
        // For a 100-byte file the text carries the path, 100 and kImageSize. Only this case
        // appends the caller's nothingDone sentence; an unreadable file gets the plain sentence.
        QString text = cliText(CliText::WrongSize, language).arg(path, QString::number(read.size), QString::number(kImageSize));
        if (nothingDone)
            text += QLatin1Char(' ') + cliText(*nothingDone, language);
        complain(err, text);
        return false;
    }
    }
    return false;
}

// Why a firmware file was refused, for a terminal: the window's two lines on one.
void refuse(std::FILE* err, const QString& path, const FirmwareCheck& check, UiLanguage language)
{
    // An unreadable file gets only the cannot-read sentence; any other problem joins the
    // refused-file line and the problem's text with a space.
    if (check.problem == FirmwareProblem::Unreadable)
        return complain(err, cliText(CliText::CannotRead, language).arg(path));
    complain(err, QStringLiteral("%1 %2").arg(messageText(Mention::HexFileRefused{path}, language),
                                              firmwareProblemText(check, language)));
}

QString commandName(BootCommand command)
{
    switch (command) {
    case BootCommand::Version:
        return QStringLiteral("Version");
    case BootCommand::Erase:
        return QStringLiteral("Erase");
    case BootCommand::Program:
        return QStringLiteral("Program");
    case BootCommand::Verify:
        return QStringLiteral("Verify");
    case BootCommand::Jump:
        return QStringLiteral("Jump");
    }
    return QString();
}

QString hexNumber(std::uint32_t value, int digits)
{
    // Gives e.g. hexNumber(0x1a2b, 8) = "0x00001A2B". The prefix is added after toUpper, so it
    // stays lower case, and digits is a minimum width: longer values are not cut.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Shows how far a transfer has come: a bar redrawn in place on a terminal, a line
// every tenth otherwise.
class Progress {
public:
    // A total of zero becomes 1, so the percent division never divides by zero. Times count from
    // the bar's construction, and the label starts as the plain base label.
    Progress(const RouterAccess& access, CliText label, std::size_t total)
        : access_(access), base_(cliText(label, access.language)), label_(base_), total_(total ? total : 1),
          start_(access.clock->now())
    {
    }
    // A transfer's step: its total may grow, and its phase names the label.
    void update(const Session::ExchangeStep& step)
    {
        // The step's total replaces the old one, with the same zero guard. A Check step labels the
        // bar "base, checking". Any label change resets lastTenth_, so a line-per-tenth stream
        // prints the new phase even at a tenth it already printed.
        total_ = step.total ? step.total : 1;
        const QString label = step.phase == Session::ExchangePhase::Check
            ? QStringLiteral("%1, %2").arg(base_, uiText(Text::Checking, access_.language))
            : base_;
        if (label != label_)
            lastTenth_ = -1;
        label_ = label;
        update(step.done);
    }
    void update(std::size_t done)
    {
        // done is clamped to total, so percent stays within 0..100. For example, done 300 of 1200
        // gives 25%, and 25 * 30 / 100 = 7 '#' then 23 '.' in the 30-character bar.
        const int percent = static_cast<int>(std::min<std::size_t>(done, total_) * 100 / total_);
        const double seconds = (access_.clock->now() - start_) / 1000.0;
        // On a terminal, '\r' goes back to the start of the line so each call redraws it, and no
        // newline is written until finish. Otherwise a line is printed only when percent / 10
        // changes, so at most 11 lines (0..10) come out per label.
        if (access_.terminal) {
            const int filled = percent * 30 / 100;
            print(access_.err, QStringLiteral("\r%1 [%2%3] %4%  %5 s").arg(label_, QString(filled, QLatin1Char('#')),
                                                                           QString(30 - filled, QLatin1Char('.')))
                                   .arg(percent, 3).arg(seconds, 0, 'f', 1));
        } else if (percent / 10 != lastTenth_) {
            lastTenth_ = percent / 10;
            print(access_.err, QStringLiteral("%1: %2% (%3 s)\n").arg(label_).arg(percent).arg(seconds, 0, 'f', 1));
        }
    }
    void finish()
    {
        // Only the terminal's open bar line needs ending; the line-per-tenth output already ends
        // each line.
        if (access_.terminal)
            print(access_.err, QStringLiteral("\n"));
    }

private:
    // Only a reference is held, so a Progress must not outlive the RouterAccess it was built from.
    const RouterAccess& access_;
    QString base_;
    QString label_;
    std::size_t total_;
    std::uint32_t start_;
    int lastTenth_ = -1;
};

// Prints the session's messages as the window would log them, and keeps the
// status the session publishes.
class ConsoleView final : public SessionView {
public:
    ConsoleView(std::FILE* stream, UiLanguage language) : stream_(stream), language_(language) {}

    void logMessage(const LogMessage& message) override
    {
        // Session log lines are dropped unless echo is set. Echo starts false and is set only by
        // update off a terminal. CRLF becomes LF and the text is trimmed, so each message ends in
        // exactly one newline.
        if (echo)
            print(stream_, messageText(message, language_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed()
                               + QLatin1Char('\n'));
    }
    // probe and update read this copy, the last status published, rather than asking the session.
    void statusChanged(const RouterStatus& published) override { status = published; }
    // Errors are printed whatever echo says.
    void showError(const LogMessage& message) override { print(stream_, messageText(message, language_) + '\n'); }
    // Latched and never reset; probe stops waiting once it is set.
    void commandGaveUp(BootCommand) override { gaveUp = true; }

    bool echo = false;
    bool gaveUp = false;
    RouterStatus status;

private:
    std::FILE* stream_;
    UiLanguage language_;
};

QString versionText(const RouterStatus& status)
{
    // Pads the minor number to two digits: major 1 and minor 5 give "1.05".
    return QStringLiteral("%1.%2").arg(status.firmwareMajor).arg(status.firmwareMinor, 2, 10, QLatin1Char('0'));
}

// What asking the router found: whether it could be opened, and which of its
// programs answered (Unknown: none did).
struct Probe {
    bool opened = false;
    RouterMode mode = RouterMode::Unknown;
};

// Opens the router and asks which firmware answers, as the window's connect button does.
Probe probe(Session& session, ConsoleView& view, const RouterAccess& access)
{
    Probe found;
    found.opened = session.ConnectDevice();
    // When the device cannot be opened, mode stays Unknown and no Version request is queued.
    if (!found.opened)
        return found;
    session.update().queueVersion();
    const std::uint32_t start = access.clock->now();
    while (access.clock->now() - start < kProbeMilliseconds) {
        // Each tick lets the session advance and publish its status through the view. The wait
        // ends once a mode is known, once a command was given up, or after 1500 ms, so a probe can
        // return opened with an Unknown mode.
        session.tick();
        found.mode = view.status.mode;
        if (found.mode != RouterMode::Unknown || view.gaveUp)
            break;
        access.pause();
    }
    return found;
}

int modeError(const Probe& found, RouterMode wanted, const RouterAccess& access)
{
    // Checked in this order: not opened, then silent, then the wanted mode. Callers test the
    // result as a condition and return it when nonzero, so the right mode lets them go on only
    // because kExitOk converts to false.
    if (!found.opened) {
        complain(access.err, cliText(CliText::NoRouterFound, access.language));
        return kExitNoRouter;
    }
    if (found.mode == RouterMode::Unknown) {
        complain(access.err, cliText(CliText::RouterDoesNotAnswer, access.language));
        return kExitNoAnswer;
    }
    if (found.mode == wanted)
        return kExitOk;
    // Wanting Routes while the bootloader answers gives RunsBootloader; wanting Update while the
    // routing firmware answers gives RunsRoutingFirmware.
    complain(access.err, cliText(wanted == RouterMode::Routes ? CliText::RunsBootloader : CliText::RunsRoutingFirmware,
                                 access.language));
    return kExitWrongMode;
}

struct Connection {
    // Members are built in declaration order: scratch, then view, then session. The session is
    // handed the view, so view must stay declared before session; the scratch folder is removed
    // when the Connection is destroyed.
    explicit Connection(const RouterAccess& access)
        : view(access.err, access.language), session(*access.backend, *access.clock, view, access.trace)
    {
        session.preferences().useWorkFolder(scratch.path());  // nothing of the window's work folder is touched
    }
    QTemporaryDir scratch;
    ConsoleView view;
    Session session;
};
} // namespace

namespace Commands {

int show(const QString& path, bool json, std::FILE* out, std::FILE* err, UiLanguage language)
{
    ConfigImage image;
    if (!readConfiguration(path, image, err, language))
        return kExitFile;
    if (json)
        printJson(out, ConfigText::toJson(image));
    else
        print(out, ConfigText::show(image, language));
    return kExitOk;
}

int diff(const QString& first, const QString& second, std::FILE* out, std::FILE* err, UiLanguage language)
{
    ConfigImage a, b;
    // || stops at the first unreadable file, so only one complaint is printed.
    if (!readConfiguration(first, a, err, language) || !readConfiguration(second, b, err, language))
        return kExitFile;
    const ConfigText::Difference difference = ConfigText::diff(a, b, language);
    print(out, ConfigText::describe(difference, language));
    // The exit code tells identical files (kExitOk) from differing ones (kExitDifferent), so
    // scripts can test it.
    return difference.identical ? kExitOk : kExitDifferent;
}

int hexInfo(const QString& path, bool json, std::FILE* out, std::FILE* err, UiLanguage language)
{
    CHexManager hex;
    // The path goes through UTF-16 so characters beyond Latin-1 survive. OpenHexFile's result is
    // not read; Check reports an unreadable file as a problem.
    hex.OpenHexFile(std::filesystem::path(path.toStdU16String()));
    const FirmwareCheck check = hex.Check();
    if (!check.ok()) {
        refuse(err, path, check, language);
        return kExitFile;
    }
    const ImageRange& range = check.range;
    QStringList payload;
    // Each byte of the verify payload becomes two upper-case hex digits, e.g. 10 becomes "0A",
    // joined by spaces below.
    for (std::uint8_t byte : encodeVerifyPayload(range))
        payload << QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
    if (json) {
        // Sizes are widened to qint64, so 32-bit unsigned values keep their value as JSON numbers.
        printJson(out, QJsonObject{
                           {QStringLiteral("file"), path},
                           {QStringLiteral("records"), static_cast<qint64>(check.records)},
                           {QStringLiteral("start"), static_cast<qint64>(range.start)},
                           {QStringLiteral("length"), static_cast<qint64>(range.length)},
                           {QStringLiteral("crc"), range.crc},
                           {QStringLiteral("unverifiedBytes"), static_cast<qint64>(range.outsideBytes)},
                           {QStringLiteral("verifyPayload"), payload.join(QLatin1Char(' '))},
                       });
        return kExitOk;
    }
    const std::pair<CliText, QString> lines[] = {
        {CliText::HexFile, path},
        {CliText::HexSignature, cliText(CliText::HexSignatureOk, language)},
        {CliText::HexRecords, QString::number(check.records)},
        {CliText::HexImageStart, hexNumber(range.start, 8)},
        {CliText::HexImageLength, hexNumber(range.length, 8)},
        {CliText::HexCrc, hexNumber(range.crc, 4)},
        {CliText::HexUnverified, cliText(CliText::HexUnverifiedBytes, language).arg(range.outsideBytes)},
        {CliText::HexVerifyPayload, payload.join(QLatin1Char(' '))},
    };
    // The values line up one space after the longest label.
    qsizetype width = 0;
    // The width is the longest label plus 2: one for the colon, one for the space. A 3-character
    // label "CRC" gives width 5, so "CRC:" is padded to "CRC: ".
    for (const auto& [label, value] : lines)
        width = std::max(width, cliText(label, language).size() + 2);
    QString text;
    for (const auto& [label, value] : lines)
        text += (cliText(label, language) + QLatin1Char(':')).leftJustified(width) + value + QLatin1Char('\n');
    print(out, text);
    return kExitOk;
}

// What a failed exchange tells the terminal: what the window logs, and the
// exit code.
int exchangeError(Session& session, Session::ExchangeOutcome outcome, bool sending, const RouterAccess& access)
{
    // A failed send adds a second line saying the configuration may be partly written. Any outcome
    // other than the three named ones exits with kExitNoAnswer.
    complain(access.err, messageText(session.failureMessage(outcome, sending), access.language));
    if (sending)
        complain(access.err, messageText(Msg::ConfigPartlyWritten, access.language));
    switch (outcome) {
    case Session::ExchangeOutcome::LinkLost:
        return kExitNoRouter;
    case Session::ExchangeOutcome::Cancelled:
        return kExitInterrupted;
    case Session::ExchangeOutcome::NotKept:
        return kExitNotKept;
    default:
        return kExitNoAnswer;
    }
}

// The router's configuration into `image`, or `image` into the router, with
// a progress bar on the terminal.
Session::ExchangeOutcome transfer(Session& session, ConfigImage& image, bool sending, const RouterAccess& access)
{
    // kImageSize is only the starting total; each step's own total replaces it.
    Progress progress(access, sending ? CliText::ProgressSend : CliText::ProgressReceive, kImageSize);
    const Session::ExchangeProgress shown = [&](const Session::ExchangeStep& step) { progress.update(step); };
    // The interrupt flag is passed on, so the session can stop the exchange. finish runs whatever
    // the outcome, so the terminal's bar line ends before any complaint.
    const Session::ExchangeOutcome outcome = sending ? session.writeRouterImage(image, shown, access.interrupted)
                                                     : session.readRouterImage(image, shown, access.interrupted);
    progress.finish();
    return outcome;
}

bool isStandardStream(const QString& path)
{
    return path == QLatin1String("-");
}

int receive(const QString& path, const RouterAccess& access)
{
    Connection c(access);
    if (const int error = modeError(probe(c.session, c.view, access), RouterMode::Routes, access))
        return error;
    ConfigImage image;
    const Session::ExchangeOutcome outcome = transfer(c.session, image, false, access);
    if (outcome != Session::ExchangeOutcome::Done)
        return exchangeError(c.session, outcome, false, access);
    if (isStandardStream(path)) {
        // Binary mode keeps the bytes untranslated. Success needs the full count written, a good
        // flush and no error flag; errno is read only after a failure. The confirmation goes to
        // err, so standard output holds the image bytes alone.
        Platform::setBinary(access.out);
        const bool written = std::fwrite(image.rawBytes(), 1, kImageSize, access.out) == kImageSize
            && std::fflush(access.out) == 0 && !std::ferror(access.out);
        if (!written) {
            complain(access.err, cliText(CliText::UnableToWriteStdout, access.language)
                                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
            return kExitFile;
        }
        print(access.err, cliText(CliText::ReceivedIntoStdout, access.language) + QLatin1Char('\n'));
        return kExitOk;
    }
    QString why;
    if (!writeImageFile(path, image, &why)) {
        complain(access.err, cliText(CliText::UnableToSave, access.language).arg(path, why));
        return kExitFile;
    }
    print(access.out, cliText(CliText::ReceivedInto, access.language).arg(path) + QLatin1Char('\n'));
    return kExitOk;
}

// Reads one configuration from standard input: exactly kImageSize bytes.
bool readStandardInput(ConfigImage& image, const RouterAccess& access)
{
    Platform::setBinary(access.in);
    QByteArray bytes;
    char buffer[4096];
    // Reads until end of input or until more than kImageSize bytes are held. Stopping just past
    // the size bounds memory on long input but still tells "too long" from "exact". The read that
    // crosses the size ends the loop.
    while (bytes.size() <= static_cast<qsizetype>(kImageSize)) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, access.in);
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    if (std::ferror(access.in)) {
        complain(access.err, QStringLiteral("%1 %2").arg(cliText(CliText::CannotReadStdin, access.language),
                                                         cliText(CliText::NothingSent, access.language)));
        return false;
    }
    // Too-long input is reported without a byte count, because the rest was never read.
    if (bytes.size() != static_cast<qsizetype>(kImageSize)) {
        const QString size = bytes.size() > static_cast<qsizetype>(kImageSize)
            ? cliText(CliText::StdinTooLong, access.language).arg(kImageSize)
            : cliText(CliText::StdinWrongSize, access.language).arg(bytes.size()).arg(kImageSize);
        complain(access.err, QStringLiteral("%1 %2").arg(size, cliText(CliText::NothingSent, access.language)));
        return false;
    }
    std::memcpy(image.rawBytes(), bytes.constData(), kImageSize);
    return true;
}

int send(const QString& path, const RouterAccess& access)
{
    ConfigImage image;
    // The image is read and checked before any Connection exists, so a bad file never touches the
    // router. The NothingSent sentence rides on a wrong-size complaint.
    if (isStandardStream(path) ? !readStandardInput(image, access)
                               : !readConfiguration(path, image, access.err, access.language, CliText::NothingSent))
        return kExitFile;
    Connection c(access);
    if (const int error = modeError(probe(c.session, c.view, access), RouterMode::Routes, access))
        return error;
    const Session::ExchangeOutcome outcome = transfer(c.session, image, true, access);
    if (outcome != Session::ExchangeOutcome::Done)
        return exchangeError(c.session, outcome, true, access);
    print(access.out, cliText(CliText::SentAndReadBack, access.language) + QLatin1Char('\n'));
    return kExitOk;
}

int update(const QString& path, const RouterAccess& access)
{
    Connection c(access);
    if (const int error = modeError(probe(c.session, c.view, access), RouterMode::Update, access))
        return error;
    // The bootloader's version comes from the status the probe left in the view.
    print(access.out, cliText(CliText::RouterFirmwareVersion, access.language).arg(versionText(c.view.status)) + QLatin1Char('\n'));

    const std::filesystem::path file(path.toStdU16String());
    // Whether the file was accepted is read from the published status, not from a return value.
    c.session.chooseFirmware(&file, path);
    if (!c.view.status.fileAccepted) {
        refuse(access.err, path, c.session.firmwareCheck(), access.language);
        return kExitFile;
    }

    // On a terminal the bar owns the error line, so session messages are echoed only when the
    // output is not a terminal.
    c.view.echo = !access.terminal;
    c.session.update().startUpdate();
    // This bar counts records: its total is the file's record count, fed by recordsSent on each
    // turn.
    Progress progress(access, CliText::ProgressUpdate, c.session.firmwareCheck().records);
    const std::uint32_t start = access.clock->now();
    bool interruptAnswered = false;
    // Done once the router has been looked for after the Jump, found or not.
    while (c.view.status.outcome != RouterStatus::Outcome::Updated || c.view.status.reconnecting) {
        const RouterStatus& status = c.view.status;
        // Ctrl+C stops the update only before its Erase has gone out; after
        // it, stopping would leave the router without firmware, which a
        // second Ctrl+C still can.
        if (access.interrupted && access.interrupted->load() && !interruptAnswered) {
            interruptAnswered = true;
            // With the job no longer Update, the flash work is over and only the router's return
            // is awaited, so the command exits without waiting.
            if (status.job != RouterStatus::Job::Update) {
                // Updated and restarted: only its coming back is awaited.
                progress.finish();
                complain(access.err, cliText(CliText::InterruptedWhileRestarting, access.language));
                return kExitInterrupted;
            }
            // After cancelJob, status still refers to the view's copy. If it became Stopped, the
            // next turn's Stopped branch returns kExitInterrupted; if not, the update carries on
            // and the loop goes on. interruptAnswered keeps a flag that stays set from being
            // handled twice.
            c.session.cancelJob();
            if (status.outcome != RouterStatus::Outcome::Stopped) {
                progress.finish();
                if (!c.view.echo)
                    print(access.err, messageText(Msg::UpdateNotCancellable, access.language) + QLatin1Char('\n'));
                complain(access.err, cliText(CliText::UpdateGoesOn, access.language));
            }
            continue;
        }
        // A failed verify exits with the router's and the tool's CRCs in the message.
        if (status.outcome == RouterStatus::Outcome::VerifyFailed) {
            progress.finish();
            complain(access.err, cliText(CliText::VerificationFailed, access.language)
                                     .arg(messageText(Mention::CrcLine{status.routerCrc, status.toolCrc}, access.language)));
            return kExitVerifyFailed;
        }
        if (status.outcome == RouterStatus::Outcome::Stopped) {
            progress.finish();
            QString why = messageText(Mention::UpdateStopped{status.stop}, access.language);
            // NoAnswer names the command that got no answer. The line also says whether the flash
            // was left erased. The stop reason picks the exit code: Cancelled, RouterGone, or no
            // answer for the rest.
            if (status.stop == UpdateStop::NoAnswer)
                why += QStringLiteral(" (%1)").arg(cliText(CliText::CommandGotNoAnswer, access.language)
                                                       .arg(commandName(status.stoppedCommand)));
            complain(access.err, QStringLiteral("%1. %2.")
                                     .arg(why, messageText(status.flashErased ? Msg::FlashLeftErased : Msg::FirmwareUntouched,
                                                           access.language)));
            if (status.stop == UpdateStop::Cancelled)
                return kExitInterrupted;
            return status.stop == UpdateStop::RouterGone ? kExitNoRouter : kExitNoAnswer;
        }
        // The timeout counts from just before the loop, not from the probe.
        if (access.clock->now() - start > kUpdateMilliseconds) {
            progress.finish();
            complain(access.err, cliText(CliText::UpdateTimedOut, access.language));
            return kExitNoAnswer;
        }
        // Tick first, then read recordsSent, so the bar shows the status this tick published.
        c.session.tick();
        progress.update(c.view.status.recordsSent);
        access.pause();
    }
    progress.finish();
    // Once Updated and no longer reconnecting, isOpen tells whether the router came back after the
    // Jump.
    if (!c.session.isOpen()) {
        complain(access.err, cliText(CliText::UpdatedNotBack, access.language));
        return kExitNotBack;
    }
    print(access.out, cliText(CliText::UpdatedAndBack, access.language) + QLatin1Char('\n'));
    return kExitOk;
}

int doctor(const RouterAccess& access)
{
    int result = kExitOk;
    auto say = [&](const QString& text) { print(access.out, text + QLatin1Char('\n')); };
    auto text = [&](CliText key) { return cliText(key, access.language); };
    // A simulated router skips the device listing. Otherwise, where HID nodes can be listed, it
    // prints each matching node with its permissions, the udev rule files found, and whether udev
    // runs.
    if (!access.simulated.isEmpty()) {
        say(text(CliText::UsingSimulated).arg(access.simulated));
    } else if (Platform::canListHidNodes()) {
        const QList<Platform::HidNode> nodes = Platform::hidNodes(kRouterVendorId, kRouterProductId);
        const QStringList rules = Platform::udevRulesFor(kRouterVendorId, kRouterProductId);
        if (nodes.isEmpty())
            say(text(CliText::NothingAttached));
        for (const Platform::HidNode& node : nodes)
            say(text(CliText::Attached)
                    .arg(node.path, text(node.readable && node.writable ? CliText::ReadableWritable : CliText::NoPermission)));
        say(rules.isEmpty() ? text(CliText::NoUdevRule) : text(CliText::UdevRule).arg(rules.join(QStringLiteral(", "))));
        if (!Platform::udevRuns())
            say(text(CliText::UdevNotRunning));
        // True only when some node lacks read or write access. With no nodes it is false, so the
        // rule-install commands are not printed.
        const bool denied = std::any_of(nodes.begin(), nodes.end(),
                                        [](const Platform::HidNode& n) { return !(n.readable && n.writable); });
        if (denied) {
            say(text(CliText::ToLetYourUser));
            say(QStringLiteral("  echo '%1' | sudo tee /etc/udev/rules.d/70-qorv.rules && "
                               "sudo udevadm control --reload-rules && sudo udevadm trigger")
                    .arg(QLatin1String(Platform::kUdevRule)));
            say(text(CliText::ThenReplug));
        }
    }

    // The probe runs whatever the listing found. Only a failed open or a silent router changes the
    // exit code; either mode counts as success.
    Connection c(access);
    const Probe found = probe(c.session, c.view, access);
    if (!found.opened) {
        say(text(CliText::CannotOpenRouter));
        result = kExitNoRouter;
    } else if (found.mode == RouterMode::Unknown) {
        say(text(CliText::OpensButSilent));
        result = kExitNoAnswer;
    } else if (found.mode == RouterMode::Routes) {
        say(text(CliText::AnswersInRoutesMode));
    } else {
        say(text(CliText::AnswersInUpdateMode).arg(versionText(c.view.status)));
    }
    return result;
}

namespace {
// Reads the configuration the target holds, lets `edit` change it, and puts it
// back: a file with the checked write, the router with a proven send. Nothing
// is written when the edit is refused or changes nothing.
int editConfiguration(const EditTarget& target, const RouterAccess& access,
                      const std::function<ConfigEdit::Result(ConfigDocument&, QString&)>& edit)
{
    ConfigImage before;
    std::unique_ptr<Connection> c;
    if (target.router) {
        // A Connection is made only for a router target, and this same session does both the
        // receive and the later send.
        c = std::make_unique<Connection>(access);
        if (const int error = modeError(probe(c->session, c->view, access), RouterMode::Routes, access))
            return error;
        const Session::ExchangeOutcome outcome = transfer(c->session, before, false, access);
        if (outcome != Session::ExchangeOutcome::Done)
            return exchangeError(c->session, outcome, false, access);
    } else if (!readConfiguration(target.path, before, access.err, access.language, CliText::NothingChanged)) {
        return kExitFile;
    }
    ConfigDocument document;
    document.load(before);
    QString error;
    // A name that is not known is a usage error (kExitUsage); a full table is a file error
    // (kExitFile). Either way nothing has been written.
    switch (edit(document, error)) {
    case ConfigEdit::Result::UnknownName:
        complain(access.err, QStringLiteral("%1. %2").arg(error, cliText(CliText::NothingChanged, access.language)));
        return kExitUsage;
    case ConfigEdit::Result::TableFull:
        complain(access.err, QStringLiteral("%1. %2").arg(error, cliText(CliText::NothingChanged, access.language)));
        return kExitFile;
    case ConfigEdit::Result::Done:
        break;
    }
    ConfigImage after = document.image();
    // An edit that leaves every byte as it was writes nothing and still exits with kExitOk.
    if (after == before) {
        print(access.out, cliText(CliText::NothingToChange, access.language) + QLatin1Char('\n'));
        return kExitOk;
    }
    if (target.router) {
        const Session::ExchangeOutcome outcome = transfer(c->session, after, true, access);
        if (outcome != Session::ExchangeOutcome::Done)
            return exchangeError(c->session, outcome, true, access);
    } else {
        QString why;
        if (!writeImageFile(target.path, after, &why)) {
            complain(access.err, cliText(CliText::UnableToSave, access.language).arg(target.path, why));
            return kExitFile;
        }
    }
    // The printed summary is the difference between the image read and the image written.
    print(access.out, ConfigText::describe(ConfigText::diff(before, after, access.language), access.language));
    return kExitOk;
}
} // namespace

int route(const EditTarget& target, bool on, const QStringList& names, const RouterAccess& access)
{
    std::vector<std::pair<QString, QString>> routes;
    // Names are taken in pairs as routes. An odd last name forms no pair and is not used: five
    // names give two routes.
    for (qsizetype i = 0; i + 1 < names.size(); i += 2)
        routes.emplace_back(names[i], names[i + 1]);
    return editConfiguration(target, access, [&](ConfigDocument& document, QString& error) {
        return ConfigEdit::setRoutes(document, on, routes, error, access.language);
    });
}

int remove(const EditTarget& target, const QString& device, const RouterAccess& access)
{
    return editConfiguration(target, access, [&](ConfigDocument& document, QString& error) {
        return ConfigEdit::removeDevice(document, device, error, access.language);
    });
}

int import(const QString& json, const QString& path, std::FILE* out, std::FILE* err, UiLanguage language)
{
    QFile file(json);
    if (!file.open(QIODevice::ReadOnly)) {
        complain(err, cliText(CliText::CannotReadBecause, language).arg(json, file.errorString()));
        return kExitFile;
    }
    ConfigImage image;
    QString error;
    // Nothing is written unless the whole JSON parses into an image.
    if (!ConfigText::fromJson(file.readAll(), image, error, language)) {
        complain(err, QStringLiteral("%1, %2. %3").arg(json, error, cliText(CliText::NothingWritten, language)));
        return kExitFile;
    }
    QString why;
    if (!writeImageFile(path, image, &why)) {
        complain(err, cliText(CliText::UnableToSave, language).arg(path, why));
        return kExitFile;
    }
    print(out, cliText(CliText::Wrote, language).arg(path) + QLatin1Char('\n'));
    return kExitOk;
}

int names(const QString& path, const QString& kind, std::FILE* out, std::FILE* err, UiLanguage language)
{
    ConfigImage image;
    if (!readConfiguration(path, image, err, language))
        return kExitFile;
    QStringList list;
    // The kind picks the list: sources or destinations give that side's port names, devices gives
    // device names, and anything else is a usage error.
    if (kind == QLatin1String("sources") || kind == QLatin1String("destinations"))
        list = ConfigEdit::portNames(image, kind == QLatin1String("sources") ? PortSide::Source : PortSide::Destination);
    else if (kind == QLatin1String("devices"))
        list = ConfigEdit::deviceNames(image);
    else {
        complain(err, cliText(CliText::NamesKinds, language));
        return kExitUsage;
    }
    for (const QString& name : list)
        print(out, name + QLatin1Char('\n'));
    return kExitOk;
}

} // namespace Commands
