#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdio>

// The few things qorvctl asks of the operating system directly. Everything
// Linux-specific in the project lives in platform.cpp.
namespace Platform {

bool isTerminal(std::FILE* stream);
// Bytes through the stream unchanged (Windows would turn LF into CR LF).
void setBinary(std::FILE* stream);
// Writes text and flushes it. A Windows console is written in UTF-16, as it
// shows whatever its code page; anything else, a pipe or a file, gets the
// system's 8-bit encoding (UTF-8 on Linux).
void write(std::FILE* stream, const QString& text);
// The language the system's settings name, for a program whose environment
// names none: the user's display language on Windows; elsewhere no variable
// set means the C locale, whose messages are English (QLocale::C).
QLocale::Language systemLanguage();

// The rule the package installs, for a user who has to add it by hand: the
// router's HID device (bus 0003, USB), so it matches in either mode.
inline constexpr char kUdevRule[] = R"(KERNEL=="hidraw*", KERNELS=="0003:04D8:EFF6.*", TAG+="uaccess")";

struct HidNode {
    QString path;        // e.g. /dev/hidraw3
    bool exists = false;
    bool readable = false;
    bool writable = false;
};

// True when the hidraw device nodes can be listed on this system at all.
bool canListHidNodes();
// The hidraw nodes of every attached device with this vendor and product ID.
QList<HidNode> hidNodes(quint16 vendorId, quint16 productId, const QString& sysRoot = QStringLiteral("/sys"));
// True for a hidraw uevent text ("HID_ID=0003:000004D8:0000EFF6" …) of that device.
bool ueventNames(const QString& uevent, quint16 vendorId, quint16 productId);
// Rule files in the usual udev folders that give access to that device.
QStringList udevRulesFor(quint16 vendorId, quint16 productId, const QStringList& folders = {});
// True when a udev daemon runs to apply those rules: it listens on its control
// socket under RUNROOT/udev. Minimal systems and containers often have none,
// and then no rule changes a device node's permissions.
bool udevRuns(const QString& runRoot = QStringLiteral("/run"));

} // namespace Platform
