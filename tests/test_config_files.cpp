/*
 * Tests reading and writing of configuration image files, the report of a failed save, and the
 * INI-backed colour and language settings. Two helpers set things up: one writes raw bytes into a
 * temporary folder, and one builds a sample image whose tail bytes follow their own index, so a
 * round trip can be checked byte by byte. The reading tests show three cases: a short file
 * replaces only its leading bytes, a long file is cut to 4096 bytes, and a missing file leaves the
 * image unchanged and reads as -1. A failed save goes through a Session wired to a simulated
 * router and a recording view, and must log one UnableToSave message that names the file and the
 * system's reason. The settings tests cover stored values, a default colour ramp and writes that
 * must fail.
 */
#include "config/config_files.h"
#include "config/config_image.h"
#include "config/settings.h"
#include "core/session.h"
#include "link/clock.h"
#include "recording_view.h"
#include "sim/sim_router.h"
#include "text/texts.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <utility>

namespace {
// Returns the full path, so a case can pass it straight to readImageFile.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Every byte from kReservedOffset up to kImageSize holds its index modulo 256 (an index of 300
// would give 44), so a shifted, dropped or zeroed byte changes the comparison.
ConfigImage patterned()
{
    ConfigImage image = sampleConfiguration();
    for (std::size_t i = kReservedOffset; i < kImageSize; ++i)
        image.rawBytes()[i] = static_cast<std::uint8_t>(i);
    return image;
}
} // namespace

TEST(ConfigFiles, SaveThenOpenGivesBackEveryByte)
{
    QTemporaryDir dir;
    const ConfigImage original = patterned();
    // The name has a space and no extension, and the size check below opens this exact path, so
    // the save must neither need nor add a suffix.
    const QString path = dir.filePath(QStringLiteral("no extension"));
    ASSERT_TRUE(writeImageFile(path, original));
    EXPECT_EQ(QFileInfo(path).size(), 4096);
    // This starts as a default image, so equality afterwards shows the read filled in the
    // patterned tail as well.
    ConfigImage loaded;
    readImageFile(path, loaded);
    EXPECT_EQ(loaded, original);
}

TEST(ConfigFiles, ShortLongAndMissingFiles)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        int size;            // -1: no file
        // The number of leading bytes that must read 0xAB; every later byte must still equal the
        // image before the read.
        std::size_t replaced;
    };
    // Ten bytes replace bytes 0 to 9 only, 5000 bytes are cut to the 4096-byte image, and the
    // missing case points at absent.qorv, which is never written.
    const std::array<Case, 3> cases = {{{"ten bytes", 10, 10}, {"five thousand bytes", 5000, 4096}, {"missing", -1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh image, so bytes left by an earlier case cannot pass for a
        // read.
        ConfigImage image = patterned();
        const ConfigImage before = image;
        QString path = dir.filePath(QStringLiteral("absent.qorv"));
        if (c.size >= 0)
            path = writeBytes(dir, QString::fromLatin1(c.name), QByteArray(c.size, '\xAB'));
        readImageFile(path, image);
        // The assertion stops at the first wrong byte, and its index is printed.
        for (std::size_t i = 0; i < kImageSize; ++i)
            ASSERT_EQ(image.rawBytes()[i], i < c.replaced ? 0xAB : before.rawBytes()[i]) << i;
    }
}

TEST(ConfigFiles, FailedSaveIsLoggedWithTheFileName)
{
    QTemporaryDir dir;
    SimRouter router;
    SimBackend backend(router);
    FakeClock clock;
    RecordingView view;
    Session session(backend, clock, view);
    session.document().load(ConfigImage::empty());
    // A folder with a configuration file's name: saving to it must fail, as saving into a folder
    // that does not exist must.
    QDir(dir.path()).mkdir(QStringLiteral("a folder.qorv"));
    const QString targets[] = {dir.filePath(QStringLiteral("missing folder/x.qorv")),
                               dir.filePath(QStringLiteral("a folder.qorv"))};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        // The log is cleared for each target, so ids() sees only this save's messages.
        view.log.clear();
        session.saveConfiguration(target);
        ASSERT_EQ(view.ids(), std::vector<Msg>{Msg::UnableToSave});
        const auto* unsaved = view.log[0].mention<Mention::UnableToSave>();
        ASSERT_NE(unsaved, nullptr);
        // The file is named with native separators, which are backslashes on Windows.
        EXPECT_EQ(unsaved->file, QDir::toNativeSeparators(target));
        EXPECT_FALSE(unsaved->reason.isEmpty()) << "the system's reason";
        // The Spanish text fills in the file first and the system's reason second.
        EXPECT_EQ(messageText(view.log[0], UiLanguage::Spanish),
                  QStringLiteral("No se pudo guardar %1: %2").arg(QDir::toNativeSeparators(target), unsaved->reason));
    }
    // The failed save leaves the folder in place, not replaced by a file.
    EXPECT_TRUE(QFileInfo(targets[1]).isDir());
#if !defined(Q_OS_WIN)
    // After the loop the log holds the folder target's message; its reason is checked word for
    // word only off Windows, where the system gives this text.
    EXPECT_EQ(view.log[0].mention<Mention::UnableToSave>()->reason, QStringLiteral("Is a directory"));
#endif
}

TEST(Settings, DefaultsAndStoredValues)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("qorv.ini"));
    {
        // This object goes out of scope before Settings opens the file, so QSettings writes the
        // values to disk first.
        QSettings raw(path, QSettings::IniFormat);
        // Keys count from 1, so color1 fills slot 0.
        raw.setValue(QStringLiteral("Colores/color1"), 255);
        raw.setValue(QStringLiteral("Colores/color2"), QStringLiteral("not a number"));
        raw.setValue(QStringLiteral("Idioma/Idioma"), 2);
    }
    Settings settings(path);
    ColorTable colors{};
    settings.readColorTable(colors);
    EXPECT_EQ(colors[0], 255u);
    // 65792 is 0x010100, the ramp's value for slot 1.
    EXPECT_EQ(colors[1], 65792u) << "not an integer: the default";
    // The ramp gives slot n the value n × 0x010100: for slot 6 that is 0x060600, or 394752.
    EXPECT_EQ(colors[6], 394752u) << "no color7: the ramp";
    EXPECT_EQ(colors[31], 0x1F1F00u);
    EXPECT_EQ(settings.readLanguage(), 2);

    // Index 2 is written as color3, and color1 is left as it was.
    EXPECT_TRUE(settings.writeColor(2, 0x123456));
    EXPECT_TRUE(settings.writeLanguage(1));
    QSettings reread(path, QSettings::IniFormat);
    EXPECT_EQ(reread.value(QStringLiteral("Colores/color3")).toInt(), 0x123456);
    EXPECT_EQ(reread.value(QStringLiteral("Idioma/Idioma")).toInt(), 1);
    EXPECT_EQ(reread.value(QStringLiteral("Colores/color1")).toInt(), 255);
}

TEST(Settings, MissingFileGivesDefaults)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("qorv.ini")));
    ColorTable colors{};
    // The ramp below is checked with no file at all.
    settings.readColorTable(colors);
    // The first, second, a middle and the last slot of the design's ramp, by value.
    const std::array<std::pair<int, std::uint32_t>, 4> ramp = {{{0, 0x000000}, {1, 0x010100}, {15, 0x0F0F00}, {31, 0x1F1F00}}};
    for (const auto& [slot, value] : ramp)
        EXPECT_EQ(colors[slot], value) << slot;
    EXPECT_EQ(settings.readLanguage(), 0);
}

TEST(Settings, WriteToAnUnwritablePlaceFailsAndALaterGoodWriteSucceeds)
{
    QTemporaryDir dir;
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    QDir().mkpath(blocked);  // a folder where the file should be: never writable
    // The path names a folder, so every write through it must fail.
    Settings bad(blocked);
    EXPECT_FALSE(bad.writeLanguage(1));
    EXPECT_FALSE(bad.writeColor(0, 1));

    Settings good(dir.filePath(QStringLiteral("qorv.ini")));
    EXPECT_TRUE(good.writeColor(31, 7));
    // Indices run from 0 to 31: 31 is accepted and 32 is refused.
    EXPECT_FALSE(good.writeColor(32, 7)) << "there is no 33rd colour";
}

// The empty configuration shipped beside the program is what the program calls empty.
TEST(ConfigFiles, ShippedDefaultIsTheEmptyConfiguration)
{
    ConfigImage shipped;
    // A nonzero byte 0 is set first, so matching the empty image proves the file overwrote it.
    shipped.rawBytes()[0] = 0x5A;
    // The compiler joins the source-folder macro and the literal into one path; a full read
    // returns kImageSize.
    ASSERT_EQ(readImageFile(QStringLiteral(QORV_SOURCE_DIR "/data/last.qorv"), shipped), static_cast<qint64>(kImageSize));
    EXPECT_EQ(shipped, ConfigImage::empty());
    // A missing file returns -1.
    EXPECT_EQ(readImageFile(QStringLiteral(QORV_SOURCE_DIR "/data/absent.qorv"), shipped), -1);
}
