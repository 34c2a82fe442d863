// qorvctl: the QORV router from the command line, with the same code as the window.
#include "cli/cli_language.h"
#include "cli/commands.h"
#include "cli/platform.h"
#include "link/clock.h"
#include "link/trace.h"
#include "app/router_choice.h"
#include "app/utf8_locale.h"
#include "text/cli_texts.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <atomic>
#include <iterator>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {
// Set only by onInterrupt and read by the router commands through access.interrupted; being
// lock-free, a store from the signal handler is well defined.
std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// The first Ctrl+C stops a running receive or send, which then says what it
// leaves behind; a second one ends the program at once.
extern "C" void onInterrupt(int)
{
    interrupted = true;
    // With the default handler back in place, the next SIGINT ends the process without coming here
    // again.
    std::signal(SIGINT, SIG_DFL);
}

// One row per command. The words of `arguments` are printed in the usage line and also counted to
// check the argument count, except for route and remove, which main checks by hand.
struct Command {
    const char* name;
    const char* arguments;  // the same in every language: the usage line counts them
    CliText summary;
    bool json;      // takes --json
    bool toRouter;  // takes --to-router in place of its file
};

// The order here is the order of the help overview. main looks a name up without stopping at the
// first match, so each name must appear only once.
constexpr Command kCommands[] = {
    {"show", "FILE.qorv", CliText::SummaryShow, true, false},
    {"diff", "A.qorv B.qorv", CliText::SummaryDiff, false, false},
    {"route", "FILE.qorv on|off SOURCE DESTINATION [SOURCE DESTINATION ...]", CliText::SummaryRoute, false, true},
    {"remove", "FILE.qorv DEVICE", CliText::SummaryRemove, false, true},
    {"import", "FILE.json OUT.qorv", CliText::SummaryImport, false, false},
    {"names", "FILE.qorv sources|destinations|devices", CliText::SummaryNames, false, false},
    {"hex-info", "FIRMWARE.hex", CliText::SummaryHexInfo, true, false},
    {"receive", "OUT.qorv", CliText::SummaryReceive, false, false},
    {"send", "IN.qorv", CliText::SummarySend, false, false},
    {"update", "FIRMWARE.hex", CliText::SummaryUpdate, false, false},
    {"doctor", "", CliText::SummaryDoctor, false, false},
};

// The exit codes from their one table, wrapped for a terminal, and the variables.
QString exitCodes(UiLanguage language)
{
    // column counts the characters on the current output line, starting after the heading.
    QString text = cliText(CliText::ExitCodesHeading, language);
    int column = text.size();
    const int count = static_cast<int>(std::size(kExitCodeMeanings));
    for (int i = 0; i < count; ++i) {
        // Each item is " CODE MEANING" and ends with ";", except the last, which ends with ".".
        const QString item = QStringLiteral(" %1 %2%3").arg(kExitCodeMeanings[i].code).arg(cliText(kExitCodeMeanings[i].meaning, language),
                                                             i + 1 < count ? QStringLiteral(";") : QStringLiteral("."));
        // Words are placed greedily. For example, at column 105 a five-letter word needs
        // 105+1+5=111 > 110, so it starts a new line and column becomes 5. A word longer than 110
        // still goes on a line of its own.
        for (const QString& word : item.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (column + 1 + word.size() > 110) {
                text += QLatin1Char('\n');
                column = 0;
            } else {
                text += QLatin1Char(' ');
                ++column;
            }
            text += word;
            column += static_cast<int>(word.size());
        }
    }
    return text + QLatin1Char('\n') + cliText(CliText::Environment, language);
}

// For example, "show FILE.qorv [--json]", or just "doctor" when there are no arguments.
// --to-router is not part of this line.
QString usage(const Command& c)
{
    QString text = QLatin1String(c.name);
    if (*c.arguments)
        text += QLatin1Char(' ') + QLatin1String(c.arguments);
    if (c.json)
        text += QStringLiteral(" [--json]");
    return text;
}

// Each command takes two lines: its usage indented by two spaces, then its summary indented by
// six.
QString overview(UiLanguage language)
{
    QString text = cliText(CliText::CommandsHeading, language) + QLatin1Char('\n');
    for (const Command& c : kCommands)
        text += QStringLiteral("  %1\n      %2\n").arg(usage(c), cliText(c.summary, language));
    return text + QLatin1Char('\n') + exitCodes(language);
}
// Printed by hand: QCommandLineParser shows help and version in a message box
// when a Windows process has no console window.
void printTo(std::FILE* stream, const QString& text)
{
    Platform::write(stream, text);
}

// helpText names the program by argv[0]; replacing that with "qorvctl" makes the help read the
// same however the binary was started. The exit code is passed through so that a missing command
// still ends as a usage error.
int printHelp(const QCommandLineParser& parser, int exitCode)
{
    QString text = parser.helpText();
    text.replace(QCoreApplication::arguments().value(0), QStringLiteral("qorvctl"));
    printTo(stdout, text);
    return exitCode;
}
} // namespace

int main(int argc, char** argv)
{
    preferUtf8CharacterType();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qorvctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QORV_VERSION));
    const UiLanguage language = commandLineLanguage();
    const auto text = [language](CliText key) { return cliText(key, language); };
    CommandLineTexts parserTexts(language);
    // Installed before either parser is made, so the texts the parsers build themselves go through
    // it.
    QCoreApplication::installTranslator(&parserTexts);

    // First only the command's name: each command has its own options.
    QCommandLineParser overviewParser;
    overviewParser.setApplicationDescription(text(CliText::Description) + QStringLiteral("\n\n") + overview(language));
    overviewParser.addPositionalArgument(QStringLiteral("command"), text(CliText::CommandArgument),
                                         text(CliText::CommandPlaceholder));
    const QCommandLineOption helpOption = overviewParser.addHelpOption();
    const QCommandLineOption versionOption = overviewParser.addVersionOption();
    // The result is ignored: the command's own options are unknown to this parser, and the second
    // parser checks them.
    overviewParser.parse(QCoreApplication::arguments());

    // value(0) is empty when no command is given, and then no row matches.
    const QString name = overviewParser.positionalArguments().value(0);
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (name == QLatin1String(c.name))
            command = &c;

    // Checked before the command, so --version wins even after a command name.
    if (overviewParser.isSet(versionOption)) {
        printTo(stdout, QStringLiteral("qorvctl %1\n").arg(QCoreApplication::applicationVersion()));
        return kExitOk;
    }
    if (!command) {
        // No name and no --help prints help with kExitUsage. --help prints help with kExitOk. An
        // unknown name without --help falls through to the error below.
        if (overviewParser.isSet(helpOption) || name.isEmpty())
            return printHelp(overviewParser, name.isEmpty() && !overviewParser.isSet(helpOption) ? kExitUsage : kExitOk);
        printTo(stderr, QStringLiteral("qorvctl: %1\n").arg(text(CliText::UnknownCommand).arg(name)));
        return kExitUsage;
    }

    // The command's own help, arguments and options.
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.setApplicationDescription(text(command->summary) + QStringLiteral("\n\n") + exitCodes(language));
    // The full syntax, such as "diff A.qorv B.qorv", serves as the positional description and as
    // the text of the usage error.
    QString arguments = name;
    if (*command->arguments)
        arguments += QLatin1Char(' ') + QLatin1String(command->arguments);
    // The command name is the first positional argument here, which is why mid(1) drops it below.
    parser.addPositionalArgument(name, text(command->summary), arguments);
    const QCommandLineOption jsonOption(QStringLiteral("json"), text(CliText::OptionJson));
    if (command->json)
        parser.addOption(jsonOption);
    const QCommandLineOption toRouterOption(QStringLiteral("to-router"), text(CliText::OptionToRouter));
    if (command->toRouter)
        parser.addOption(toRouterOption);
    // Errors here include options the command does not take, such as --json given to diff.
    if (!parser.parse(QCoreApplication::arguments())) {
        printTo(stderr, QStringLiteral("qorvctl: %1\n").arg(parser.errorText()));
        return kExitUsage;
    }
    if (parser.isSet(helpOption))
        return printHelp(parser, kExitOk);
    QStringList args = parser.positionalArguments().mid(1);
    const bool toRouter = command->toRouter && parser.isSet(toRouterOption);
    // An edit of the router names no file: its other arguments stand one place earlier.
    const int file = toRouter ? 0 : 1;
    // The default check is one argument per word; for example, diff's "A.qorv B.qorv" needs
    // exactly 2.
    bool fits = args.size() == QString::fromLatin1(command->arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
    // route needs on|off and at least one SOURCE DESTINATION pair after the optional file. "a.qorv
    // on S D S2 D2" gives 6 args, file=1, and 6-1-1=4 is even. With --to-router, "on S D" gives 3
    // args, file=0, and 3-0-1=2 is even.
    if (name == QLatin1String("route"))
        fits = args.size() >= file + 3 && (args.size() - file - 1) % 2 == 0
            && (args.value(file) == QLatin1String("on") || args.value(file) == QLatin1String("off"));
    else if (name == QLatin1String("remove"))
        fits = args.size() == file + 1;
    if (!fits) {
        printTo(stderr, QStringLiteral("qorvctl: %1\n").arg(text(CliText::Usage).arg(arguments)));
        return kExitUsage;
    }
    const bool json = command->json && parser.isSet(jsonOption);

    // These commands work on files alone and return before the router, the trace and the Ctrl+C
    // handler are set up.
    if (name == QLatin1String("show"))
        return Commands::show(args[0], json, stdout, stderr, language);
    if (name == QLatin1String("diff"))
        return Commands::diff(args[0], args[1], stdout, stderr, language);
    if (name == QLatin1String("hex-info"))
        return Commands::hexInfo(args[0], json, stdout, stderr, language);
    if (name == QLatin1String("import"))
        return Commands::import(args[0], args[1], stdout, stderr, language);
    if (name == QLatin1String("names"))
        return Commands::names(args[0], args[1], stdout, stderr, language);

    // Read once: it chooses the router and also becomes the text of access.simulated.
    const QByteArray simulate = qgetenv("QORV_SIMULATE");
    SteadyClock clock;
    const RouterChoice router(simulate, clock);
    Trace trace(qEnvironmentVariable("QORV_TRACE").toStdString(), clock);
    RouterAccess access;
    access.backend = router.backend.get();
    access.clock = &clock;
    access.trace = trace.isOpen() ? &trace : nullptr;
    access.pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    access.terminal = Platform::isTerminal(stderr);
    // router.simulated is set only for "routes" or "update", so the real router gets an empty
    // string.
    access.simulated = router.simulated ? QString::fromLatin1(simulate) : QString();
    access.interrupted = &interrupted;
    access.language = language;
    // Installed only for the commands that talk to the router.
    std::signal(SIGINT, onInterrupt);

    // With --to-router, no file is named and the path stays empty.
    const EditTarget target{toRouter ? QString() : args.value(0), toRouter};
    if (name == QLatin1String("route"))
        return Commands::route(target, args[file] == QLatin1String("on"), args.mid(file + 1), access);
    if (name == QLatin1String("remove"))
        return Commands::remove(target, args[file], access);
    if (name == QLatin1String("receive"))
        return Commands::receive(args[0], access);
    if (name == QLatin1String("send"))
        return Commands::send(args[0], access);
    if (name == QLatin1String("update"))
        return Commands::update(args[0], access);
    // doctor is the only command left, and it takes no arguments.
    return Commands::doctor(access);
}
