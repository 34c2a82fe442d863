/*
 * Answers the few questions the command-line tool puts to the operating system: whether a stream
 * is a terminal, how to put text on it, which language the system names, and which hidraw nodes
 * and udev rule files belong to a given USB device. The Windows and Unix branches are chosen at
 * compile time. hidNodes() walks the hidraw class folder under sysRoot, reads each entry's uevent
 * text and keeps only those that ueventNames() matches, then checks the matching /dev node.
 */
#include "cli/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
// windows.h's min and max macros would break std::min; mingw's headers may have said so already.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <string>
#else
#include <unistd.h>
#endif

namespace Platform {

bool isTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void setBinary(std::FILE* stream)
{
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

void write(std::FILE* stream, const QString& text)
{
#if defined(_WIN32)
    // A console's code page (850 in Spain) is not the ANSI one (1252) that
    // the 8-bit encoding gives, and would show "Órdenes" as "Ërdenes".
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    // GetConsoleMode succeeds only for a console handle, so a pipe or a file, or a failed
    // WriteConsoleW, falls through to the 8-bit path below.
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // Bytes already buffered by stdio must reach the console before the text written around
        // the buffer.
        std::fflush(stream);
        const std::wstring wide = text.toStdWString();
        DWORD written = 0;
        if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr))
            return;
    }
#endif
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QLocale::Language systemLanguage()
{
#if defined(_WIN32)
    return QLocale::system().language();
#else
    return QLocale::C;
#endif
}

bool canListHidNodes()
{
#if defined(__linux__)
    return QDir(QStringLiteral("/sys/class/hidraw")).exists();
#else
    return false;
#endif
}

bool ueventNames(const QString& uevent, quint16 vendorId, quint16 productId)
{
    // HID_ID=bus:vendor:product, each in hexadecimal and zero-padded to 4 or 8 digits.
    static const QRegularExpression hidId(QStringLiteral("^HID_ID=([0-9A-Fa-f]+):([0-9A-Fa-f]+):([0-9A-Fa-f]+)\\s*$"),
                                          QRegularExpression::MultilineOption);
    // MultilineOption lets ^ and $ match at each line of the uevent text, so the HID_ID line is
    // found among the others.
    const QRegularExpressionMatch match = hidId.match(uevent);
    if (!match.hasMatch())
        return false;
    bool ok1 = false, ok2 = false;
    // "HID_ID=0003:000004D8:0000EFF6" yields 0x4D8 and 0xEFF6, since leading zeros do not change
    // the value. The ok flags matter because a failed toUInt() returns 0, which would otherwise
    // match an ID of 0.
    return match.captured(2).toUInt(&ok1, 16) == vendorId && match.captured(3).toUInt(&ok2, 16) == productId && ok1
        && ok2;
}

QList<HidNode> hidNodes(quint16 vendorId, quint16 productId, const QString& sysRoot)
{
    QList<HidNode> nodes;
    const QDir classDir(sysRoot + QStringLiteral("/class/hidraw"));
    for (const QString& name : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        QFile uevent(classDir.filePath(name + QStringLiteral("/device/uevent")));
        // Entries whose uevent cannot be read, or that name another device, are skipped.
        if (!uevent.open(QIODevice::ReadOnly) || !ueventNames(QString::fromLatin1(uevent.readAll()), vendorId, productId))
            continue;
        HidNode node;
        // Only the sysfs lookup follows sysRoot; the node itself is always looked for under /dev,
        // by the class entry's name.
        node.path = QStringLiteral("/dev/") + name;
        const QFileInfo info(node.path);
        // Existence and access are checked for this process, so a caller can tell a missing node
        // from one it may not open.
        node.exists = info.exists();
        node.readable = info.isReadable();
        node.writable = info.isWritable();
        nodes.append(node);
    }
    return nodes;
}

QStringList udevRulesFor(quint16 vendorId, quint16 productId, const QStringList& folders)
{
    const QStringList searched = folders.isEmpty()
        ? QStringList{QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
                      QStringLiteral("/usr/lib/udev/rules.d"), QStringLiteral("/lib/udev/rules.d")}
        : folders;
    // 0x04D8 becomes "04d8": arg() writes lowercase hex, and the file text is lowered below, so
    // "04D8" in a rule matches too.
    const QString vendor = QStringLiteral("%1").arg(vendorId, 4, 16, QLatin1Char('0'));
    const QString product = QStringLiteral("%1").arg(productId, 4, 16, QLatin1Char('0'));
    QStringList found;
    for (const QString& folder : searched) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.rules")}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // A file counts when both IDs appear anywhere in its text, not necessarily in the same
            // rule.
            const QString text = QString::fromUtf8(file.readAll()).toLower();
            // The canonical path keeps one entry for a file reached through two folders, such as
            // /lib linked to /usr/lib.
            const QString canonical = QFileInfo(dir.filePath(name)).canonicalFilePath();
            if (text.contains(vendor) && text.contains(product) && !found.contains(canonical))
                found << canonical;
        }
    }
    return found;
}

bool udevRuns(const QString& runRoot)
{
    return QFileInfo::exists(runRoot + QStringLiteral("/udev/control"));
}

} // namespace Platform
