#include "core/work_folder.h"

#include <QDir>
#include <QFile>

namespace {
const QString kFolderName = QStringLiteral("QORVConfig");
const QString kLastFile = QStringLiteral("last.qorv");
}

QString workFolderPath(const QString& homePath, const QString& fallbackHome)
{
    const QString base = homePath.isEmpty() ? fallbackHome : homePath;
    return QDir::cleanPath(QDir::fromNativeSeparators(base) + QLatin1Char('/') + kFolderName);
}

QString homePathVariable()
{
#ifdef Q_OS_WIN
    const QString path = qEnvironmentVariable("HOMEPATH");
    // HOMEPATH names the folder on HOMEDRIVE (\Users\bob on C:). Alone it
    // would be taken on the drive of the current folder, which is the program's
    // own when it is started from another drive.
    const QString drive = qEnvironmentVariable("HOMEDRIVE");
    const bool onNoDrive = path.startsWith(QLatin1Char('\\')) && !path.startsWith(QLatin1String("\\\\"));
    return onNoDrive && !drive.isEmpty() ? drive + path : path;
#else
    return QString();
#endif
}

void prepareWorkFolder(const QString& folder, const QString& programFolder)
{
    QDir dir(folder);
    if (dir.exists())
        return;
    QDir().mkpath(folder);
    const QString destination = dir.filePath(kLastFile);
    QFile::remove(destination);
    QFile::copy(QDir(programFolder).filePath(kLastFile), destination);
}
