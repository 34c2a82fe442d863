#pragma once
#include "text/messages.h"

#include <QString>

// The texts qorvctl speaks that the window does not, in every language. The
// outcomes both faces report are the window's messages (texts.h); these are
// what only a terminal hears: its help, its refusals and its reports.
enum class CliText {
    // Reading and writing files and streams.
    CannotRead,           // %1 = file
    CannotReadBecause,    // %1 = file, %2 = the system's reason
    WrongSize,            // %1 = file, %2 = its size, %3 = a configuration's size
    NothingSent,
    NothingChanged,
    NothingWritten,
    NothingToChange,
    UnableToSave,         // %1 = file, %2 = the system's reason
    CannotReadStdin,
    StdinWrongSize,       // %1 = bytes read, %2 = a configuration's size
    StdinTooLong,         // %1 = a configuration's size
    UnableToWriteStdout,  // %1 = the system's reason
    ReceivedIntoStdout,
    ReceivedInto,         // %1 = file
    Wrote,                // %1 = file
    SentAndReadBack,
    // Progress labels.
    ProgressReceive,
    ProgressSend,
    ProgressUpdate,
    // Finding the router.
    NoRouterFound,
    RouterDoesNotAnswer,
    RunsBootloader,
    RunsRoutingFirmware,
    // The update.
    RouterFirmwareVersion,  // %1 = version
    InterruptedWhileRestarting,
    UpdateGoesOn,
    VerificationFailed,   // %1 = the CRC line
    CommandGotNoAnswer,   // %1 = the bootloader command's name
    UpdateTimedOut,
    UpdatedNotBack,
    UpdatedAndBack,
    // doctor.
    UsingSimulated,       // %1 = QORV_SIMULATE's value
    NothingAttached,
    Attached,             // %1 = device node, %2 = ReadableWritable or NoPermission
    ReadableWritable,
    NoPermission,
    NoUdevRule,
    UdevRule,             // %1 = the rule files
    UdevNotRunning,
    ToLetYourUser,
    ThenReplug,
    CannotOpenRouter,
    OpensButSilent,
    AnswersInRoutesMode,
    AnswersInUpdateMode,  // %1 = firmware version
    // hex-info's labels and values.
    HexFile,
    HexSignature,
    HexSignatureOk,
    HexRecords,
    HexImageStart,
    HexImageLength,
    HexCrc,
    HexUnverified,
    HexUnverifiedBytes,   // %1 = bytes
    HexVerifyPayload,
    // show and diff.
    DeviceLine,           // %1 / %2 = vendor / product, %3 = name, %4 = serial, %5 = ports, %6 = Port(s)
    Port,
    Ports,
    DevicesHeading,
    RoutesHeading,
    NoDevices,
    NoRoutes,
    Identical,
    DiffDevice,           // %1 = + or -, %2 = the device's line
    DiffRoute,            // %1 = + or -, %2 = the route
    ReservedDiffer,       // %1 = bytes
    FlagBitsDiffer,
    OtherBytesDiffer,     // %1 = bytes
    // Names that are not in the configuration.
    NoneNamed,
    NoSourceNamed,        // %1 = name, %2 = the sources
    NoDestinationNamed,   // %1 = name, %2 = the destinations
    SharedSource,         // %1 = how many devices, %2 = name, %3 = a name by slot
    SharedDestination,    // %1 = how many devices, %2 = name, %3 = a name by slot
    NoDeviceNamed,        // %1 = name, %2 = the devices
    SharedDevice,         // %1 = how many devices, %2 = name, %3 = a name by slot
    RouteTableFull,       // %1 = the route
    NamesKinds,
    // What is wrong in a JSON file.
    JsonLine,             // %1 = line number
    ExpectedHex,          // %1 = bytes, %2 = digits
    ExpectedLines,        // %1 = lines
    ExpectedWholeNumber,  // %1 = lowest, %2 = highest
    ExpectedObject,
    ExpectedList,
    TerminatorVendor,
    CannotStoreInName,    // %1 = the character
    NameTooLong,          // %1 = characters
    NoSuchPort,
    SlotListedTwice,      // %1 = slot
    ExpectedRouteText,
    TextAndSlotsDiffer,
    MidiThruDisagrees,
    // The help and the command line.
    Description,
    CommandsHeading,
    SummaryShow,
    SummaryDiff,
    SummaryRoute,
    SummaryRemove,
    SummaryImport,
    SummaryNames,
    SummaryHexInfo,
    SummaryReceive,
    SummarySend,
    SummaryUpdate,
    SummaryDoctor,
    ExitCodesHeading,
    ExitOk,
    ExitDifferent,
    ExitUsage,
    ExitFile,
    ExitNoRouter,
    ExitWrongMode,
    ExitNoAnswer,
    ExitVerifyFailed,
    ExitNotBack,
    ExitNotKept,
    ExitInterrupted,
    Environment,
    CommandArgument,
    CommandPlaceholder,
    OptionJson,
    OptionToRouter,
    UnknownCommand,       // %1 = the command
    Usage,                // %1 = the command and its arguments
    // Qt's command-line parser's own texts; the English column is Qt's own
    // wording, by which they are found (CommandLineTexts).
    QtUsage,
    QtOptionsPlaceholder,
    QtOptions,
    QtArguments,
    QtHelp,
    QtHelpAllUntil68,
    QtHelpAll,
    QtVersion,
    QtUnknownOption,
    QtUnknownOptions,
    QtMissingValue,
    QtUnexpectedValue,
};

QString cliText(CliText text, UiLanguage language);

// The text whose English wording is `english` among Qt's own texts above, in
// `language`; empty when there is none.
QString qtParserText(const char* english, UiLanguage language);
