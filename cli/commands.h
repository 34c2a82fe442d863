#pragma once
#include "text/cli_texts.h"
#include "text/messages.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <functional>

class HidBackend;
class MillisecondClock;
class Trace;

// Exit codes of qorvctl.
enum ExitCode : int {
    kExitOk = 0,
    kExitDifferent = 1,     // diff: the files differ
    kExitUsage = 2,
    kExitFile = 3,          // a file cannot be read or written, or is refused
    kExitNoRouter = 4,      // no router, or it cannot be opened
    kExitWrongMode = 5,     // the router runs the other firmware
    kExitNoAnswer = 6,      // the router stopped answering; retries ran out
    kExitVerifyFailed = 7,  // the flash did not verify; the new firmware was not started
    kExitNotBack = 8,       // updated and started, but the router did not come back on USB
    kExitNotKept = 9,       // send: read back, the router does not hold what was sent
    kExitInterrupted = 130, // a receive or send stopped by Ctrl+C (the shell's 128 + SIGINT)
};

// What each exit code means, as the help says it.
struct ExitCodeMeaning {
    ExitCode code;
    CliText meaning;
};
inline constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {kExitOk, CliText::ExitOk},
    {kExitDifferent, CliText::ExitDifferent},
    {kExitUsage, CliText::ExitUsage},
    {kExitFile, CliText::ExitFile},
    {kExitNoRouter, CliText::ExitNoRouter},
    {kExitWrongMode, CliText::ExitWrongMode},
    {kExitNoAnswer, CliText::ExitNoAnswer},
    {kExitVerifyFailed, CliText::ExitVerifyFailed},
    {kExitNotBack, CliText::ExitNotBack},
    {kExitNotKept, CliText::ExitNotKept},
    {kExitInterrupted, CliText::ExitInterrupted},
};

// Where the commands that talk to the router get the router, the time and the terminal.
struct RouterAccess {
    HidBackend* backend = nullptr;
    MillisecondClock* clock = nullptr;
    Trace* trace = nullptr;
    std::function<void()> pause;      // waits about one millisecond
    std::FILE* in = stdin;            // `send -` reads the configuration from here
    std::FILE* out = stdout;          // `receive -` writes it here
    std::FILE* err = stderr;
    bool terminal = false;            // progress as a redrawn bar instead of plain lines
    QString simulated;                // the QORV_SIMULATE value in use, if any
    // Set by Ctrl+C: a running receive or send stops within a fraction of a second.
    const std::atomic<bool>* interrupted = nullptr;
    UiLanguage language = UiLanguage::English;  // of everything written to `out` and `err` but JSON
};

// Where an edit command finds the configuration and puts it back: a file, or
// the router itself (received and sent, both proven).
struct EditTarget {
    QString path;
    bool router = false;
};

namespace Commands {
// The commands that reach no router write in `language`, all but their JSON.
int show(const QString& path, bool json, std::FILE* out, std::FILE* err, UiLanguage language);
int diff(const QString& first, const QString& second, std::FILE* out, std::FILE* err, UiLanguage language);
int hexInfo(const QString& path, bool json, std::FILE* out, std::FILE* err, UiLanguage language);
// PATH "-" is standard output for receive, standard input for send.
int receive(const QString& path, const RouterAccess& access);
int send(const QString& path, const RouterAccess& access);
int update(const QString& path, const RouterAccess& access);
int doctor(const RouterAccess& access);
// Switches routes named as `show` prints them: each pair a source and a destination.
int route(const EditTarget& target, bool on, const QStringList& names, const RouterAccess& access);
// Removes a device, by name or by its slot ("#0"), with its routes.
int remove(const EditTarget& target, const QString& device, const RouterAccess& access);
// Builds a configuration file from the JSON that show --json prints.
int import(const QString& json, const QString& path, std::FILE* out, std::FILE* err, UiLanguage language);
// The names a configuration gives its sources, destinations or devices, one a
// line (for shell completion).
int names(const QString& path, const QString& kind, std::FILE* out, std::FILE* err, UiLanguage language);
} // namespace Commands
