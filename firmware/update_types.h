#pragma once
#include "link/boot_commands.h"

// What the update says of itself to those who only report it (the texts, the
// published status): its words, without its machinery.

// The steps of an update the log names as they happen.
enum class UpdateStep : int {
    Erasing = 0,      // a chained update started
    Erased,
    SendingFirmware,
    FirmwareSent,
    Verifying,
    Copying,          // the Jump is queued: the router copies its new firmware
    VerifyFailed,
};

// Why a running update ended before its Verify.
enum class UpdateStop : int {
    NoAnswer = 0,   // a command ran out of attempts
    NoRecord = 1,   // no Program packet could be built after the Erase
    RouterGone = 2, // a read or write of the link failed
    Cancelled = 3,  // stopped by the user before its Erase went out
};
