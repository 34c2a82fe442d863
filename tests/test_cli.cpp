/*
 * Tests qorvctl's commands, its choice of language, its platform helpers and the built program
 * itself. The CliTest fixture owns a temporary folder, a SimRouter behind a SimBackend, a
 * FakeClock and three Capture streams. access() bundles these into a RouterAccess, so Commands
 * functions run in-process against the simulated router. Each test writes .qorv, .hex or .json
 * files into the folder, runs a command, then checks the exit code, the text on the captured
 * streams and what router.image, router.written or router.bootCommands hold. The QorvctlProgram
 * tests start the real executable, which sits one folder up from the test binary, and set its
 * language through the environment built by speaking().
 */
#include "cli/commands.h"
#include "cli/cli_language.h"
#include "cli/config_text.h"
#include "cli/platform.h"
#include "config/config_document.h"
#include "config/config_files.h"
#include "exchange_faults.h"
#include "hex_helpers.h"
#include "link/clock.h"
#include "sim/sim_router.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QProcess>
#include <QLocale>
#include <QStandardPaths>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#if defined(Q_OS_LINUX)
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace {
// A stream whose text a test can read back.
class Capture {
public:
    // Backs the stream with a temporary file from std::tmpfile, so a command writes to an ordinary
    // FILE* and the test can read the text back later.
    Capture() : file_(std::tmpfile()) {}
    ~Capture() { std::fclose(file_); }
    std::FILE* stream() { return file_; }
    QString text() { return QString::fromLocal8Bit(bytes()); }
    // Flushes and rewinds, then reads to end of file. The position ends at the end, so later
    // output is appended, and each call returns everything written since the stream was made or
    // refilled.
    QByteArray bytes()
    {
        std::fflush(file_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_))
            bytes.append(buffer, static_cast<qsizetype>(n));
        return bytes;
    }
    // Replaces what the stream holds and rewinds it, for a command to read.
    void fill(const QByteArray& bytes)
    {
        // The old file is closed and a new one is opened, so the pointer from stream() changes.
        // Any RouterAccess or FILE* taken before fill() no longer points at this stream.
        std::fclose(file_);
        file_ = std::tmpfile();
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), file_);
        std::rewind(file_);
    }

private:
    std::FILE* file_;
};

class CliTest : public ::testing::Test {
protected:
    // Builds the access from the fixture's objects each time it is called, so it picks up the
    // current streams after a fill().
    RouterAccess access()
    {
        RouterAccess a;
        a.backend = &backend;
        a.clock = &clock;
        // Each pause moves the fake clock on by 1 ms and does not sleep. A command's waits and
        // timeouts therefore run against FakeClock at once.
        a.pause = [this] { clock.advance(1); };
        a.in = in.stream();
        a.out = out.stream();
        a.err = err.stream();
        return a;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // Writes fw.hex with a linear-address record, dataRecords 16-byte data records at 0x1000,
    // 0x1010 and so on, each a ramp seeded by its index, and an end-of-file record. firmware(4)
    // therefore holds 6 records. Each call overwrites the same file.
    QString firmware(int dataRecords)
    {
        std::vector<std::string> lines = {linearRecord(0x1D00)};
        for (int i = 0; i < dataRecords; ++i)
            lines.push_back(hexRecord(0, static_cast<std::uint16_t>(0x1000 + 16 * i), ramp(16, static_cast<std::uint8_t>(i))));
        lines.push_back(hexRecord(1, 0, {}));
        return writeFirmware(dir, QStringLiteral("fw.hex"), lines);
    }

    QTemporaryDir dir;
    SimRouter router{RouterMode::Routes};
    SimBackend backend{router};
    FakeClock clock{1};
    Capture in;
    Capture out;
    Capture err;
};

QByteArray bytesOf(const ConfigImage& image)
{
    // Returns the image's raw bytes, exactly kImageSize of them, as a file or stream would hold
    // them.
    return QByteArray(reinterpret_cast<const char*>(image.rawBytes()), kImageSize);
}
} // namespace

TEST_F(CliTest, ShowListsDevicesAndEveryKindOfRoute)
{
    writeImageFile(path(QStringLiteral("a.qorv")), sampleConfiguration());
    ASSERT_EQ(Commands::show(path(QStringLiteral("a.qorv")), false, out.stream(), err.stream(), UiLanguage::English), kExitOk);
    const QString text = out.text();
    // Each line is looked for anywhere in the output, so the order of devices and routes is not
    // checked here.
    for (const char* line : {"0582 / 0160  Keys  serial 1048577  2 ports", "0A1B / 00FF  Drum Machine  serial 4294967295  1 port",
                             "MIDI In -> MIDI Out", "Keys In 1 -> MIDI Out", "MIDI In -> Synth Out 3",
                             "Keys In 2 -> Synth Out 2", "Drum Machine In 1 -> Keys Out 2"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << "\n" << text.toStdString();
}

TEST_F(CliTest, ShowAsJson)
{
    writeImageFile(path(QStringLiteral("a.qorv")), sampleConfiguration());
    ASSERT_EQ(Commands::show(path(QStringLiteral("a.qorv")), true, out.stream(), err.stream(), UiLanguage::English), kExitOk);
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(out.text().toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    ASSERT_EQ(devices.size(), 3);
    // 4294967295 is 2^32 - 1. A JSON double holds it exactly, so the exact equality is sound.
    EXPECT_EQ(devices[2].toObject().value(QStringLiteral("serial")).toDouble(), 4294967295.0);
    EXPECT_EQ(devices[1].toObject().value(QStringLiteral("vendorId")).toString(), QStringLiteral("1235"));
    const QJsonArray routes = root.value(QStringLiteral("routes")).toArray();
    EXPECT_EQ(routes.size(), 7);
    const QJsonObject toMidiOut = routes[1].toObject();
    EXPECT_EQ(toMidiOut.value(QStringLiteral("to")).toString(), QStringLiteral("router"));
    EXPECT_EQ(toMidiOut.value(QStringLiteral("from")).toObject().value(QStringLiteral("port")).toInt(), 1);
    EXPECT_TRUE(root.value(QStringLiteral("midiThru")).toBool());
}

TEST_F(CliTest, DiffNamesRoutesAndOtherBytes)
{
    ConfigImage a = sampleConfiguration();
    ConfigImage b = a;
    b.toggleRoute(1, 0, 0, 0);            // Synth In 1 -> Keys Out 1 added
    b.toggleRoute(0, 1, 1, 1);            // Keys In 2 -> Synth Out 2 removed
    b.rawBytes()[kReservedOffset + 3] = 0x99;
    writeImageFile(path(QStringLiteral("a.qorv")), a);
    writeImageFile(path(QStringLiteral("b.qorv")), b);
    // Two route changes and one reserved byte differ, so diff exits with kExitDifferent and names
    // each route.
    EXPECT_EQ(Commands::diff(path(QStringLiteral("a.qorv")), path(QStringLiteral("b.qorv")), out.stream(), err.stream(), UiLanguage::English),
              kExitDifferent);
    const QString text = out.text();
    EXPECT_TRUE(text.contains(QStringLiteral("+ route Synth In 1 -> Keys Out 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("- route Keys In 2 -> Synth Out 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("reserved bytes differ (1 of 71)")));
    // No device was added or removed, so the word "device" must not appear at all.
    EXPECT_FALSE(text.contains(QStringLiteral("device")));

    Capture again;
    EXPECT_EQ(Commands::diff(path(QStringLiteral("a.qorv")), path(QStringLiteral("a.qorv")), again.stream(), err.stream(), UiLanguage::English),
              kExitOk);
    EXPECT_EQ(Commands::diff(path(QStringLiteral("a.qorv")), path(QStringLiteral("none.qorv")), again.stream(), err.stream(), UiLanguage::English),
              kExitFile);

    // Removing Drum Machine also removes the routes that touch it. The sample has two such routes.
    ConfigImage c = a;
    c.removeDevice(2);
    const ConfigText::Difference removed = ConfigText::diff(a, c, UiLanguage::English);
    EXPECT_EQ(removed.devicesRemoved, QStringList{QStringLiteral("0A1B / 00FF  Drum Machine  serial 4294967295  1 port")});
    EXPECT_EQ(removed.routesRemoved.size(), 2);
}

TEST_F(CliTest, HexInfoPrintsWhatVerifyWouldCarry)
{
    const QString file = writeFirmware(dir, QStringLiteral("two.hex"),
                                       {linearRecord(0x1D00), hexRecord(0, 0x1000, ramp(16)), linearRecord(0x1FC0),
                                        hexRecord(0, 0x0BF0, ramp(16)), hexRecord(0, 0x0C00, ramp(6)), hexRecord(1, 0, {})});
    ASSERT_EQ(Commands::hexInfo(file, false, out.stream(), err.stream(), UiLanguage::English), kExitOk);
    const QString text = out.text();
    // The count includes every record: both linear-address records, the three data records and the
    // end-of-file record.
    EXPECT_TRUE(text.contains(QStringLiteral("records:        6")));
    EXPECT_TRUE(text.contains(QStringLiteral("image start:    0x00001000")));
    EXPECT_TRUE(text.contains(QStringLiteral("image length:   0x0001FC00")));
    EXPECT_TRUE(text.contains(QStringLiteral("unverified:     6 data bytes outside the verified range")));

    // A small file whose payload is written out by hand: start 0x1000, length 4,
    // CRC-16/XMODEM of 31 32 33 FF = 0xBFAE, low byte first.
    QFile known(dir.filePath(QStringLiteral("known.hex")));
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write("QORV-Marbeno Soft\n:020000041D00DD\n:0310000031323357\n:00000001FF\n");
    known.close();
    Capture small;
    ASSERT_EQ(Commands::hexInfo(known.fileName(), false, small.stream(), err.stream(), UiLanguage::English), kExitOk);
    EXPECT_TRUE(small.text().contains(QStringLiteral("verify payload: 00 10 00 00 04 00 00 00 AE BF\n"))) << small.text().toStdString();
    EXPECT_TRUE(small.text().contains(QStringLiteral("crc:            0xBFAE")));

    // The signature differs from the expected one only in letter case, and that alone makes the
    // file invalid.
    const QString bad = writeFirmware(dir, QStringLiteral("bad.hex"), {}, "\n", "qorv-marbeno soft");
    EXPECT_EQ(Commands::hexInfo(bad, false, out.stream(), err.stream(), UiLanguage::English), kExitFile);
    EXPECT_TRUE(err.text().contains(QStringLiteral("not a valid firmware")));

    // A record with a wrong checksum is refused with its line.
    const QString corrupt = writeFirmware(dir, QStringLiteral("corrupt.hex"),
                                          {linearRecord(0x1D00), ":0310000031323358", hexRecord(1, 0, {})});
    Capture refused;
    EXPECT_EQ(Commands::hexInfo(corrupt, false, out.stream(), refused.stream(), UiLanguage::English), kExitFile);
    EXPECT_TRUE(refused.text().contains(QStringLiteral("Line 3: wrong checksum."))) << refused.text().toStdString();
}

TEST_F(CliTest, ReceiveAndSendThroughTheRouter)
{
    const QString received = path(QStringLiteral("r.qorv"));
    ASSERT_EQ(Commands::receive(received, access()), kExitOk);
    ConfigImage image;
    readImageFile(received, image);
    EXPECT_EQ(image, router.image);
    // Progress goes to standard error. A step at 40% and the final 100% of the read-back check
    // must both be printed.
    EXPECT_TRUE(err.text().contains(QStringLiteral("receive: 40%"))) << err.text().toStdString();
    EXPECT_TRUE(err.text().contains(QStringLiteral("receive, verifying: 100%")));

    ConfigImage edited = image;
    edited.toggleMidiThru();
    writeImageFile(path(QStringLiteral("e.qorv")), edited);
    ASSERT_EQ(Commands::send(path(QStringLiteral("e.qorv")), access()), kExitOk);
    EXPECT_EQ(router.image, edited);
    EXPECT_TRUE(err.text().contains(QStringLiteral("send, verifying: 100%")));
    EXPECT_TRUE(out.text().contains(QStringLiteral("Configuration sent, and read back the same")));

    // The file holds 100 bytes, not a configuration. The size is checked before anything is
    // written, so the router's write count stays as it was.
    QFile shortFile(path(QStringLiteral("short.qorv")));
    shortFile.open(QIODevice::WriteOnly);
    shortFile.write(QByteArray(100, 0));
    shortFile.close();
    const std::size_t writes = router.written.size();
    EXPECT_EQ(Commands::send(shortFile.fileName(), access()), kExitFile);
    EXPECT_EQ(router.written.size(), writes) << "nothing reaches the router";
}

// A router that ends its read replies at the edges of its own blocks: the file
// received is what it holds, and a send leaves it holding the file.
TEST_F(CliTest, ReceiveAndSendToARouterThatEndsRepliesAtItsBlockEdges)
{
    // The largest configuration fills the image as far as it goes, so every block edge is crossed.
    router.image = largestConfiguration();
    for (int edge : {64, 32, 16, 8}) {
        SCOPED_TRACE(edge);
        router.faults.blockEdge = edge;
        const QString received = path(QStringLiteral("edge-%1.qorv").arg(edge));
        ASSERT_EQ(Commands::receive(received, access()), kExitOk) << err.text().toStdString();
        ConfigImage image;
        ASSERT_EQ(readImageFile(received, image), static_cast<qint64>(kImageSize));
        EXPECT_EQ(image, router.image);

        ConfigImage edited = image;
        edited.toggleMidiThru();
        // edge % 8 is 0 for 64, 32, 16 and 8, so every pass toggles the same route. Because each
        // pass starts from what the router holds, the route and MIDI thru flip on one pass and
        // back on the next. Each send therefore really changes the router.
        ASSERT_TRUE(edited.toggleRoute(0, 0, 1, edge % 8));
        const QString toSend = path(QStringLiteral("edited-%1.qorv").arg(edge));
        writeImageFile(toSend, edited);
        ASSERT_EQ(Commands::send(toSend, access()), kExitOk) << err.text().toStdString();
        EXPECT_EQ(router.image, edited);
    }
}

TEST_F(CliTest, RouterFailuresHaveTheirOwnExitCodes)
{
    struct Case {
        const char* name;
        bool plugged;
        RouterMode mode;
        int answers;
        int expected;
    };
    // An answers value of -1 sets no limit on answers, and 0 means the router never answers.
    const std::array<Case, 4> cases = {{
        {"no router", false, RouterMode::Routes, -1, kExitNoRouter},
        {"update mode", true, RouterMode::Update, -1, kExitWrongMode},
        {"never answers", true, RouterMode::Routes, 0, kExitNoAnswer},
        {"stops half way", true, RouterMode::Routes, 20, kExitNoAnswer},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The router carries its state from one case to the next, so each case sets its plug
        // state, mode and answer limit itself.
        if (c.plugged)
            router.plugIn();
        else
            router.unplug();
        router.mode = c.mode;
        router.faults.answersLeft = c.answers;
        const QString target = path(QStringLiteral("out.qorv"));
        EXPECT_EQ(Commands::receive(target, access()), c.expected);
        // A receive that fails must never leave a file behind, not even a partial one.
        EXPECT_FALSE(QFile::exists(target));
    }
}

// A Spanish speaker hears every command in Spanish: reports, refusals, the
// router's failures (the window's own messages) and the names a configuration
// lacks; only the names of ports and devices, the placeholders and JSON stay as
// they are. Each case also runs in English, where the exit code is the same.
TEST_F(CliTest, EveryCommandSpeaksSpanishToASpanishSpeaker)
{
    const QString a = path(QStringLiteral("a.qorv")), b = path(QStringLiteral("b.qorv"));
    ConfigImage changed = sampleConfiguration();
    changed.toggleRoute(1, 0, 0, 0);
    changed.removeDevice(2);
    writeImageFile(a, sampleConfiguration());
    writeImageFile(b, changed);
    const QString shortFile = path(QStringLiteral("short.qorv"));
    {
        QFile file(shortFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const QString json = path(QStringLiteral("bad.json"));
    {
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"devices": {}})");
    }
    const QString goodHex = firmware(4);
    using Run = std::function<int(UiLanguage)>;
    // Wraps a file command as a Run. The streams are fetched when the Run is called, after the
    // captures were refilled.
    const auto onFiles = [this](auto command) {
        return [this, command](UiLanguage language) { return command(out.stream(), err.stream(), language); };
    };
    // Wraps a router command as a Run. It copies access() afresh and sets the language, so the
    // current streams are used.
    const auto onRouter = [this](auto command) {
        return [this, command](UiLanguage language) {
            RouterAccess spoken = access();
            spoken.language = language;
            return command(spoken);
        };
    };
    struct Case {
        const char* what;
        Run run;
        int exit;
        QStringList said;  // in Spanish, on standard output and error together
        // Runs before each language's run, after the router is plugged in and its faults are
        // cleared. A case uses it to restore a file or set a fault that both runs need.
        std::function<void()> arrange = [] {};
    };
    const std::vector<Case> cases = {
        {"show", onFiles([&](auto o, auto e, auto l) { return Commands::show(a, false, o, e, l); }), kExitOk,
         {QStringLiteral("Dispositivos:\n"), QStringLiteral("0582 / 0160  Keys  serie 1048577  2 puertos"),
          QStringLiteral("Drum Machine  serie 4294967295  1 puerto\n"), QStringLiteral("Rutas:\n"),
          QStringLiteral("  Keys In 1 -> MIDI Out\n")}},
        {"diff", onFiles([&](auto o, auto e, auto l) { return Commands::diff(a, b, o, e, l); }), kExitDifferent,
         {QStringLiteral("- dispositivo 0A1B / 00FF  Drum Machine  serie 4294967295  1 puerto"),
          QStringLiteral("+ ruta Synth In 1 -> Keys Out 1"), QStringLiteral("- ruta Drum Machine In 1 -> Keys Out 2")}},
        {"diff, identical", onFiles([&](auto o, auto e, auto l) { return Commands::diff(a, a, o, e, l); }), kExitOk,
         {QStringLiteral("Las configuraciones son idénticas.")}},
        {"show, not a configuration", onFiles([&](auto o, auto e, auto l) { return Commands::show(shortFile, false, o, e, l); }),
         kExitFile, {QStringLiteral("qorvctl: %1 tiene 1 bytes; una configuración tiene exactamente 4096 bytes.").arg(shortFile)}},
        {"hex-info", onFiles([&](auto o, auto e, auto l) { return Commands::hexInfo(goodHex, false, o, e, l); }), kExitOk,
         {QStringLiteral("firma:                 correcta\n"), QStringLiteral("registros:             6\n"),
          QStringLiteral("longitud de la imagen: 0x"), QStringLiteral("sin verificar:         0 bytes de datos fuera del rango verificado")}},
        {"hex-info, refused", onFiles([&](auto o, auto e, auto l) { return Commands::hexInfo(shortFile, false, o, e, l); }), kExitFile,
         {QStringLiteral("no es un firmware válido para el QORV. Línea 1: debe empezar por \"QORV-Marbeno Soft\".")}},
        {"import, wrong JSON", onFiles([&](auto o, auto e, auto l) { return Commands::import(json, b, o, e, l); }), kExitFile,
         {QStringLiteral("devices: se esperaba una lista. No se ha escrito nada.")}},
        {"names, no such kind", onFiles([&](auto o, auto e, auto l) { return Commands::names(a, QStringLiteral("ports"), o, e, l); }),
         kExitUsage, {QStringLiteral("names enumera sources, destinations o devices")}},
        {"route, unknown source", onRouter([&](const RouterAccess& r) {
             return Commands::route({a}, true, {QStringLiteral("Piano In 1"), QStringLiteral("MIDI Out")}, r);
         }),
         kExitUsage,
         {QStringLiteral("ningún origen se llama \"Piano In 1\"; los orígenes son: \"MIDI In\", \"Keys In 1\""),
          QStringLiteral("No se ha cambiado nada.")}},
        {"remove, unknown device", onRouter([&](const RouterAccess& r) { return Commands::remove({a}, QStringLiteral("Piano"), r); }),
         kExitUsage, {QStringLiteral("ningún dispositivo se llama \"Piano\"; los dispositivos son: \"Keys\", \"Synth\", \"Drum Machine\"")}},
        {"route on a copy", onRouter([&](const RouterAccess& r) {
             return Commands::route({b}, false, {QStringLiteral("Synth In 1"), QStringLiteral("Keys Out 1")}, r);
         }),
         kExitOk, {QStringLiteral("- ruta Synth In 1 -> Keys Out 1")}, [&] { writeImageFile(b, changed); }},
        {"receive", onRouter([&](const RouterAccess& r) { return Commands::receive(path(QStringLiteral("r.qorv")), r); }), kExitOk,
         {QStringLiteral("Configuración recibida en "), QStringLiteral("recepción, comprobando: 100%")}},
        {"send to a router that stops answering", onRouter([&](const RouterAccess& r) { return Commands::send(a, r); }), kExitNoAnswer,
         {QStringLiteral("qorvctl: El QORV dejó de responder tras "),
          QStringLiteral("qorvctl: La configuración del QORV puede haber quedado escrita a medias\n")},
         [&] { router.faults.answersLeft = 20; }},
        {"update, routing firmware running", onRouter([&](const RouterAccess& r) { return Commands::update(goodHex, r); }),
         kExitWrongMode, {QStringLiteral("el router ejecuta su firmware de rutas, no su cargador de arranque (modo actualización)")}},
        {"doctor, no router", onRouter([&](const RouterAccess& r) { return Commands::doctor(r); }), kExitNoRouter,
         {QStringLiteral("No se puede abrir el router.")}, [&] { router.unplug(); }},
    };
    // Words of English messages that no Spanish one holds.
    const QRegularExpression english(QStringLiteral("\\b(the|was|is|not|cannot|unable|expected|nothing|holds|named|answers?|"
                                                    "serial|ports?|route|device)\\b"),
                                     QRegularExpression::CaseInsensitiveOption);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both arrays are indexed by the enum value, so UiLanguage's English and Spanish must be 0
        // and 1.
        int exits[2] = {};
        QString said[2];
        for (const UiLanguage language : {UiLanguage::English, UiLanguage::Spanish}) {
            router.plugIn();
            router.faults = {};
            c.arrange();
            // Each run starts with empty output and error streams, so said holds only that run's
            // text.
            out.fill({});
            err.fill({});
            const int i = static_cast<int>(language);
            exits[i] = c.run(language);
            said[i] = out.text() + err.text();
        }
        const QString spanish = said[static_cast<int>(UiLanguage::Spanish)];
        EXPECT_EQ(exits[static_cast<int>(UiLanguage::Spanish)], c.exit) << spanish.toStdString();
        EXPECT_EQ(exits[static_cast<int>(UiLanguage::English)], c.exit);
        for (const QString& expected : c.said)
            EXPECT_TRUE(spanish.contains(expected)) << expected.toStdString() << "\nin:\n" << spanish.toStdString();
        const QRegularExpressionMatch leftover = english.match(spanish);
        EXPECT_FALSE(leftover.hasMatch()) << leftover.captured().toStdString() << "\nin:\n" << spanish.toStdString();
        // If both runs printed the same text, the Spanish one was not translated, even where
        // nothing English matched.
        EXPECT_NE(spanish, said[static_cast<int>(UiLanguage::English)]);
    }

    // What other programs read is the same in every language.
    Capture english1, spanish1;
    ASSERT_EQ(Commands::show(a, true, english1.stream(), err.stream(), UiLanguage::English), kExitOk);
    ASSERT_EQ(Commands::show(a, true, spanish1.stream(), err.stream(), UiLanguage::Spanish), kExitOk);
    // JSON is read by other programs, so it must be byte for byte the same in both languages.
    EXPECT_EQ(spanish1.bytes(), english1.bytes());
    Capture english2, spanish2;
    ASSERT_EQ(Commands::hexInfo(goodHex, true, english2.stream(), err.stream(), UiLanguage::English), kExitOk);
    ASSERT_EQ(Commands::hexInfo(goodHex, true, spanish2.stream(), err.stream(), UiLanguage::Spanish), kExitOk);
    EXPECT_EQ(spanish2.bytes(), english2.bytes());
}

// qorvctl picks its language as command-line programs do.
TEST(CliLanguage, ComesFromTheEnvironmentAsForOtherCommandLinePrograms)
{
    struct Case {
        const char* what;
        std::map<QString, QString> environment;
        QLocale::Language system;
        UiLanguage expected;
    };
    const std::vector<Case> cases = {
        {"LANG Spanish", {{"LANG", "es_ES.UTF-8"}}, QLocale::C, UiLanguage::Spanish},
        {"LANG of another Spanish country", {{"LANG", "es_AR.UTF-8"}}, QLocale::C, UiLanguage::Spanish},
        {"LANG bare language", {{"LANG", "es"}}, QLocale::C, UiLanguage::Spanish},
        {"LANG English", {{"LANG", "en_GB.UTF-8"}}, QLocale::Spanish, UiLanguage::English},
        {"LANG a language qorvctl lacks", {{"LANG", "de_DE.UTF-8"}}, QLocale::Spanish, UiLanguage::English},
        {"LANG not a language but starting with es", {{"LANG", "est"}}, QLocale::C, UiLanguage::English},
        {"LC_MESSAGES before LANG", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, QLocale::C, UiLanguage::Spanish},
        {"LC_ALL before both", {{"LANG", "es_ES.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "C"}}, QLocale::Spanish,
         UiLanguage::English},
        {"LANGUAGE's first known language", {{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ca:es_ES:en"}}, QLocale::C, UiLanguage::Spanish},
        {"LANGUAGE ignored under the C locale", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "es"}}, QLocale::C, UiLanguage::English},
        {"LANGUAGE ignored with no locale", {{"LANGUAGE", "es"}}, QLocale::C, UiLanguage::English},
        {"nothing set: the system's language", {}, QLocale::Spanish, UiLanguage::Spanish},
        {"nothing set, C system", {}, QLocale::C, UiLanguage::English},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Simulates the environment: a variable not in the case reads as an empty string.
        const auto variable = [&](const char* name) {
            const auto found = c.environment.find(QString::fromLatin1(name));
            return found == c.environment.end() ? QString() : found->second;
        };
        // The cases fix this order. LC_ALL wins, then LC_MESSAGES, then LANG. LANGUAGE's list
        // gives the first language qorvctl knows, but only when the locale is set and is not C.
        // The system language is used only when nothing is set. A value must name the language
        // itself, so "est" is not Spanish.
        EXPECT_EQ(commandLineLanguage(variable, c.system), c.expected);
    }
}

// "-" is standard output for receive and standard input for send: the bytes
// alone go through the stream, everything said goes to standard error.
TEST_F(CliTest, ReceiveAndSendThroughStandardStreams)
{
    ASSERT_EQ(Commands::receive(QStringLiteral("-"), access()), kExitOk);
    // Standard output holds exactly the image's bytes, with no text mixed in.
    EXPECT_EQ(out.bytes(), bytesOf(router.image));
    EXPECT_TRUE(err.text().contains(QStringLiteral("Received configuration into standard output")));
    // "-" must not become a file in the current folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("-")));

    ConfigImage edited = router.image;
    edited.toggleMidiThru();
    // The bytes go into standard input, which send reads when the path is "-".
    in.fill(bytesOf(edited));
    ASSERT_EQ(Commands::send(QStringLiteral("-"), access()), kExitOk);
    EXPECT_EQ(router.image, edited);

    const std::size_t writes = router.written.size();
    // The sizes 100, 4097 and 0 all fail the exact-size check. None of them may lead to a write to
    // the router.
    for (const QByteArray& wrong : {QByteArray(100, 0), QByteArray(kImageSize + 1, 0), QByteArray()}) {
        SCOPED_TRACE(wrong.size());
        in.fill(wrong);
        EXPECT_EQ(Commands::send(QStringLiteral("-"), access()), kExitFile);
        EXPECT_EQ(router.written.size(), writes) << "nothing reaches the router";
    }
    // Standard error keeps the text of every run, so the message for the 100-byte input is still
    // there after the loop.
    EXPECT_TRUE(err.text().contains(QStringLiteral("standard input holds 100 bytes; a configuration is exactly 4096 bytes")));
}

// Each way a send or receive can fail says what happened and has its exit code;
// the router's image shows what the user is left with.
TEST_F(CliTest, ExchangeFailuresSayWhatHappened)
{
    struct Case {
        const char* name;
        ExchangeFault fault;
        int exit;
        const char* says;
    };
    const std::array<Case, 5> cases = {{
        {"answers the probe, then nothing", {true, 1, 0, -1}, kExitNoAnswer,
         "qorvctl: The QORV answered when connected, but does not answer configuration requests\n"},
        {"stops half way", {true, 20, 0, -1}, kExitNoAnswer, "qorvctl: The QORV stopped answering after 1197 of 4096 bytes\n"},
        {"acknowledges wrong offsets", {false, -1, 32, -1}, kExitNoAnswer,
         "qorvctl: The QORV acknowledged offset 0x0040 for the block at 0x0000\n"
         "qorvctl: The configuration may be partly written\n"},
        {"does not keep a block", {false, -1, 0, 0x240}, kExitNotKept,
         "qorvctl: The QORV did not keep the blocks at 0x0240\nqorvctl: The configuration may be partly written\n"},
        {"goes quiet while read back", {false, 1 + 128 + 10, 0, -1}, kExitNoAnswer,
         "qorvctl: The QORV stopped answering while what was sent was being checked (after reading 621 of 4096 bytes)\n"
         "qorvctl: The configuration may be partly written\n"},
    }};
    // Every case starts the router from this same image, so one case's partial write does not
    // carry into the next.
    const ConfigImage before = router.image;
    ConfigImage edited = before;
    edited.toggleMidiThru();
    // Besides MIDI thru, byte 0x250 is flipped so the send holds a change near 0x240. If that
    // write is dropped, the change stays undone and the first check below sees it.
    edited.rawBytes()[0x250] ^= 0xFF;
    writeImageFile(path(QStringLiteral("e.qorv")), edited);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        router.image = before;
        router.faults = c.fault.faults();
        const QString target = path(QStringLiteral("out.qorv"));
        const int exit = c.fault.receive ? Commands::receive(target, access())
                                         : Commands::send(path(QStringLiteral("e.qorv")), access());
        EXPECT_EQ(exit, c.exit);
        EXPECT_TRUE(err.text().contains(QString::fromUtf8(c.says))) << err.text().toStdString();
        // Send cases never name this target. For receive cases, this checks that nothing was
        // saved.
        EXPECT_FALSE(QFile::exists(target));
        if (c.fault.dropWriteAt >= 0) {
            EXPECT_EQ(router.image.rawBytes()[0x250], before.rawBytes()[0x250]) << "the block that would not stick";
            EXPECT_EQ(router.image.rawBytes()[kImageSize - 1], edited.rawBytes()[kImageSize - 1]) << "the rest was written";
        }
    }
}

// A configuration that cannot be saved leaves the file that was there whole and
// says why; what is not a regular file is written into, never replaced.
TEST_F(CliTest, ReceiveThatCannotBeSavedSaysWhyAndKeepsTheOldFile)
{
    const QString folder = path(QStringLiteral("folder.qorv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The name is an existing folder. The receive fails, and the folder is left as it was.
    EXPECT_EQ(Commands::receive(folder, access()), kExitFile);
#if !defined(Q_OS_WIN)
    // The text after the colon is the system's own reason, and it differs on Windows, so it is
    // checked elsewhere only.
    EXPECT_TRUE(err.text().contains(QStringLiteral("unable to save %1: Is a directory").arg(folder))) << err.text().toStdString();
#endif
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // The parent folder does not exist, so the file cannot be created. Only the start of the
    // message is checked, since the reason varies by system.
    EXPECT_EQ(Commands::receive(path(QStringLiteral("missing/out.qorv")), access()), kExitFile);
    EXPECT_TRUE(err.text().contains(QStringLiteral("unable to save %1: ").arg(path(QStringLiteral("missing/out.qorv")))));

}

TEST_F(CliTest, UpdateStartsTheFirmwareOnlyWhenItVerifies)
{
    router.mode = RouterMode::Update;
    const QString file = firmware(40);
    ASSERT_EQ(Commands::update(file, access()), kExitOk);
    // Code 5 is the command the boot-loader tests send as the jump. It is sent once, and the
    // simulated router then goes back to routes mode.
    EXPECT_EQ(std::count(router.bootCommands.begin(), router.bootCommands.end(), 5), 1);
    EXPECT_EQ(router.mode, RouterMode::Routes);
    EXPECT_TRUE(out.text().contains(QStringLiteral("QORV updated")));

    router.mode = RouterMode::Update;
    router.bootCommands.clear();
    router.faults.corruptProgram = true;
    // The program reads back wrong, so the update must stop without sending code 5. The router
    // stays in update mode for the next step.
    EXPECT_EQ(Commands::update(file, access()), kExitVerifyFailed);
    EXPECT_EQ(std::count(router.bootCommands.begin(), router.bootCommands.end(), 5), 0);
    EXPECT_TRUE(err.text().contains(QStringLiteral("verification failed")));

    router.bootCommands.clear();
    // corruptProgram is still set, but the router stops answering before any check, so the ending
    // comes from the missing answer alone.
    router.faults.answersLeft = 3;  // Version, Erase, one Program packet
    const std::uint32_t before = clock.now();
    EXPECT_EQ(Commands::update(file, access()), kExitNoAnswer);
    EXPECT_EQ(std::count(router.bootCommands.begin(), router.bootCommands.end(), 5), 0);
    // Time is counted on the fake clock, which moves 1 ms per pause. A long wait here would show
    // up as thousands of pauses.
    EXPECT_LT(clock.now() - before, 5000u) << "gives up with the Program attempts, not after a long wait";
    EXPECT_TRUE(err.text().contains(QStringLiteral("Update stopped: the QORV does not answer")));

    // Answers are unlimited again, so only the missing file can cause the refusal.
    router.faults.answersLeft = -1;
    EXPECT_EQ(Commands::update(path(QStringLiteral("missing.hex")), access()), kExitFile);

    // A file that cannot be verified whole is refused before anything is erased.
    router.bootCommands.clear();
    // The file has no end-of-file record. It is refused while being read, so the Erase command,
    // code 2, never goes out.
    const QString cut = writeFirmware(dir, QStringLiteral("cut.hex"), {linearRecord(0x1D00), hexRecord(0, 0x1000, ramp(16))});
    EXPECT_EQ(Commands::update(cut, access()), kExitFile);
    EXPECT_EQ(std::count(router.bootCommands.begin(), router.bootCommands.end(), 2), 0);
    EXPECT_TRUE(err.text().contains(QStringLiteral("No end-of-file record")));
}

TEST_F(CliTest, UpdateWaitsForTheRouterToComeBack)
{
    router.mode = RouterMode::Update;
    // With the router's clock set, its restart takes 3000 fake ms. The update has to keep pausing
    // until the router answers again.
    router.clock = &clock;
    router.restartMilliseconds = 3000;
    ASSERT_EQ(Commands::update(firmware(10), access()), kExitOk);
    EXPECT_TRUE(out.text().contains(QStringLiteral("QORV updated; the router is connected again")));
}

TEST(CliPlatform, FindsTheRouterInSysfsAndItsUdevRule)
{
    // Only HID_ID counts, with the vendor and product as 8 hexadecimal digits. The same numbers in
    // HID_NAME do not match.
    EXPECT_TRUE(Platform::ueventNames(QStringLiteral("DRIVER=hid-generic\nHID_ID=0003:000004D8:0000EFF6\nHID_NAME=x\n"),
                                      0x04D8, 0xEFF6));
    EXPECT_FALSE(Platform::ueventNames(QStringLiteral("HID_ID=0003:000004D8:0000EFF7\n"), 0x04D8, 0xEFF6));
    EXPECT_FALSE(Platform::ueventNames(QStringLiteral("HID_NAME=04D8 EFF6\n"), 0x04D8, 0xEFF6));

    QTemporaryDir sys;
    // Two nodes are made under a fake sysfs root. Only hidraw3 carries the router's ID, so it is
    // the one found.
    for (const auto& [node, id] : {std::pair{"hidraw0", "0003:0000046D:0000C52B"}, std::pair{"hidraw3", "0003:000004D8:0000EFF6"}}) {
        QDir().mkpath(sys.filePath(QStringLiteral("class/hidraw/%1/device").arg(QLatin1String(node))));
        QFile uevent(sys.filePath(QStringLiteral("class/hidraw/%1/device/uevent").arg(QLatin1String(node))));
        uevent.open(QIODevice::WriteOnly);
        uevent.write(QByteArray("HID_ID=") + id + "\n");
    }
    const QList<Platform::HidNode> nodes = Platform::hidNodes(0x04D8, 0xEFF6, sys.path());
    ASSERT_EQ(nodes.size(), 1);
    // The node is reported under /dev, not under the fake root it was found in.
    EXPECT_EQ(nodes[0].path, QStringLiteral("/dev/hidraw3"));

    QTemporaryDir rules;
    QFile::copy(QStringLiteral(QORV_SOURCE_DIR "/packaging/linux/70-qorv.rules"), rules.filePath(QStringLiteral("70-qorv.rules")));
    // The shipped rule file is found for the router's vendor and product, and for no other
    // product.
    EXPECT_EQ(Platform::udevRulesFor(0x04D8, 0xEFF6, {rules.path()}).size(), 1);
    EXPECT_TRUE(Platform::udevRulesFor(0x04D8, 0x0001, {rules.path()}).isEmpty());

    // A rule is only applied where udev runs: its control socket is the sign.
    QTemporaryDir run;
    // An empty run folder and a udev folder without its control file both mean udev is not
    // running.
    EXPECT_FALSE(Platform::udevRuns(run.path()));
    QDir().mkpath(run.filePath(QStringLiteral("udev")));
    EXPECT_FALSE(Platform::udevRuns(run.path()));
    QFile control(run.filePath(QStringLiteral("udev/control")));
    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
    control.close();
    EXPECT_TRUE(Platform::udevRuns(run.path()));
}

// udevadm in Debian 12 cannot verify a rule file, so read it as udev would:
// comma-separated KEY[{attr}]OP"value" pairs, matches before assignments.
TEST(CliPlatform, UdevRuleGrantsSeatAccessToTheRoutersHidNode)
{
    QFile file(QStringLiteral(QORV_SOURCE_DIR "/packaging/linux/70-qorv.rules"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Matches one comma-separated item: a key in capitals, an optional {attribute}, an operator,
    // then a double-quoted value with no quotes inside.
    const QRegularExpression pair(QStringLiteral("^\\s*([A-Z]+)(\\{([A-Za-z_]+)\\})?\\s*(==|!=|\\+=|=|:=)\\s*\"([^\"]*)\"\\s*$"));
    int rules = 0;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        ++rules;
        QMap<QString, QString> matches;
        QMap<QString, QString> assignments;
        for (const QString& item : line.split(QLatin1Char(','))) {
            const QRegularExpressionMatch m = pair.match(item);
            ASSERT_TRUE(m.hasMatch()) << item.toStdString();
            const QString key = m.captured(1) + (m.captured(3).isEmpty() ? QString() : QLatin1Char('{') + m.captured(3) + QLatin1Char('}'));
            (m.captured(4) == QLatin1String("==") ? matches : assignments)[key] = m.captured(5);
        }
        EXPECT_EQ(matches.value(QStringLiteral("KERNEL")), QStringLiteral("hidraw*"));
        // KERNELS is a glob over the node's parents: the HID device is named
        // BUS:VENDOR:PRODUCT.N in upper-case hexadecimal.
        const QRegularExpression parent(QRegularExpression::wildcardToRegularExpression(
            matches.value(QStringLiteral("KERNELS"))));
        EXPECT_TRUE(parent.match(QStringLiteral("0003:04D8:EFF6.0001")).hasMatch());
        EXPECT_TRUE(parent.match(QStringLiteral("0003:04D8:EFF6.00A2")).hasMatch());
        EXPECT_FALSE(parent.match(QStringLiteral("0003:04D8:EFF7.0001")).hasMatch());
        EXPECT_FALSE(parent.match(QStringLiteral("0005:04D8:EFF6.0001")).hasMatch());
        EXPECT_FALSE(parent.match(QStringLiteral("1-1.4:1.0")).hasMatch());
        EXPECT_EQ(assignments.value(QStringLiteral("TAG")), QStringLiteral("uaccess"));
        // doctor tells a user without the package to add this very line.
        EXPECT_EQ(line, QLatin1String(Platform::kUdevRule));
    }
    // The file may hold only one rule, which is the line doctor prints.
    EXPECT_EQ(rules, 1);
    // uaccess is applied by systemd's 73-seat-late.rules: every rule file we ship
    // (and so install) must sort before it, or the tag comes too late.
    const QStringList shipped = QDir(QStringLiteral(QORV_SOURCE_DIR "/packaging/linux")).entryList({QStringLiteral("*.rules")});
    ASSERT_FALSE(shipped.isEmpty());
    for (const QString& name : shipped)
        EXPECT_LT(name, QStringLiteral("73-seat-late.rules")) << name.toStdString();
}

// The built program, beside the test programs' folder.
QString qorvctlProgram()
{
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("../qorvctl.exe");
#else
    const QString name = QStringLiteral("../qorvctl");
#endif
    // The program is one folder up from the test binary's folder.
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// This environment with qorvctl's messages in the language of `locale` ("C"
// for English): what would outrank LC_MESSAGES is taken out.
QProcessEnvironment speaking(const QString& locale)
{
    // LC_ALL and LANGUAGE are taken out, since either can outrank LC_MESSAGES. LANG is kept, but
    // LC_MESSAGES outranks it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LC_ALL"));
    environment.remove(QStringLiteral("LANGUAGE"));
    environment.insert(QStringLiteral("LC_MESSAGES"), locale);
    return environment;
}

#if defined(Q_OS_LINUX)
// A configuration file that a failing command must leave exactly as it is.
QByteArray keptFile(const QString& path)
{
    // Uses 4096 bytes of 0x11, which is not what the simulated router holds, so an overwrite would
    // show.
    const QByteArray bytes(kImageSize, '\x11');
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return bytes;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file never compares
    // equal to the bytes kept.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
#endif

// Help and version go to standard output, also where the program has no console
// window of its own (a Windows process started from a shell under wine), and
// nothing else comes with them where no locale is set at all (a minimal system,
// a service, a script run with env -i).
TEST(QorvctlProgram, HelpAndVersionGoToStandardOutput)
{
    const QString program = qorvctlProgram();
    QProcessEnvironment noLocale = QProcessEnvironment::systemEnvironment();
    // Every LANG, LANGUAGE and LC_ variable is removed, so the program runs with no locale at all.
    for (const QString& name : noLocale.keys()) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") || name.startsWith(QLatin1String("LC_")))
            noLocale.remove(name);
    }
    struct Case {
        QStringList arguments;
        QString expected;
    };
    const std::array<Case, 3> cases = {{
        {{QStringLiteral("--version")}, QStringLiteral("qorvctl 1.0.0")},
        {{QStringLiteral("--help")}, QStringLiteral("Usage: qorvctl [options] COMMAND [ARGUMENTS]")},
        {{QStringLiteral("hex-info"), QStringLiteral("--help")}, QStringLiteral("Usage: qorvctl [options] hex-info FIRMWARE.hex")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.setProcessEnvironment(noLocale);
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        EXPECT_EQ(process.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        EXPECT_TRUE(out.startsWith(c.expected)) << out.toStdString();
        // Standard error must be empty. A warning about the missing locale would break this.
        EXPECT_EQ(process.readAllStandardError().toStdString(), "");
    }
}

// qorvctl speaks the language its environment names, Qt's own words in its
// help and its complaints about options included, and English otherwise; with
// nothing on standard error but what it has to say.
TEST(QorvctlProgram, SpeaksTheLanguageItsEnvironmentNames)
{
    struct Case {
        const char* locale;
        QStringList arguments;
        int exit;
        QStringList said;     // on standard output, or error when the exit is not 0
        QStringList unsaid;
    };
    const std::array<Case, 7> cases = {{
        {"es_ES.UTF-8", {QStringLiteral("--help")}, kExitOk,
         {QStringLiteral("Uso: qorvctl [opciones] ORDEN [ARGUMENTOS]\nConfigura y actualiza el router MIDI USB QORV.\n"),
          QStringLiteral("Órdenes:\n  show FILE.qorv [--json]\n      Enumera los dispositivos"),
          QStringLiteral("Códigos de salida: 0 hecho; 1 los archivos difieren (diff);"), QStringLiteral("Opciones:\n"),
          QStringLiteral("--version"), QStringLiteral(" Muestra la versión.\n"), QStringLiteral("Argumentos:\n")},
         {QStringLiteral("Usage"), QStringLiteral("Options"), QStringLiteral("Displays"), QStringLiteral("Commands"),
          QStringLiteral("Exit codes")}},
        {"es_ES.UTF-8", {QStringLiteral("route"), QStringLiteral("--help")}, kExitOk,
         {QStringLiteral("Uso: qorvctl [opciones] route FILE.qorv on|off"), QStringLiteral(" Edita lo que guarda el router en lugar de un archivo")},
         {QStringLiteral("Edit what")}},
        {"es_ES.UTF-8", {QStringLiteral("show"), QStringLiteral("--frob")}, kExitUsage,
         {QStringLiteral("qorvctl: Opción desconocida 'frob'.\n")}, {}},
        {"es_ES.UTF-8", {QStringLiteral("show")}, kExitUsage, {QStringLiteral("qorvctl: uso: qorvctl show FILE.qorv\n")}, {}},
        {"es_ES.UTF-8", {QStringLiteral("bogus")}, kExitUsage,
         {QStringLiteral("qorvctl: orden desconocida 'bogus'; vea 'qorvctl --help'\n")}, {}},
        {"C", {QStringLiteral("show"), QStringLiteral("--frob")}, kExitUsage, {QStringLiteral("qorvctl: Unknown option 'frob'.\n")}, {}},
        {"en_US.UTF-8", {QStringLiteral("--help")}, kExitOk,
         {QStringLiteral("Usage: qorvctl [options] COMMAND [ARGUMENTS]\n"), QStringLiteral("Commands:\n"),
          QStringLiteral(" Displays version information.\n")},
         {QStringLiteral("Uso"), QStringLiteral("Órdenes")}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (QLatin1Char(' ') + c.arguments.join(QLatin1Char(' '))).toStdString());
        QProcess process;
        process.setProcessEnvironment(speaking(QString::fromLatin1(c.locale)));
        process.start(qorvctlProgram(), c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), c.exit);
        const auto text = [](const QByteArray& bytes) {
            return QString::fromLocal8Bit(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        };
        const QString out = text(process.readAllStandardOutput());
        const QString err = text(process.readAllStandardError());
        // The text is looked for on standard output when the exit is 0 and on standard error
        // otherwise. The other stream must be empty.
        const QString said = c.exit == kExitOk ? out : err;
        EXPECT_EQ((c.exit == kExitOk ? err : out).toStdString(), "");
        for (const QString& expected : c.said)
            EXPECT_TRUE(said.contains(expected)) << expected.toStdString() << "\nin:\n" << said.toStdString();
        for (const QString& unexpected : c.unsaid)
            EXPECT_FALSE(said.contains(unexpected)) << unexpected.toStdString() << "\nin:\n" << said.toStdString();
    }
}

#if defined(Q_OS_LINUX)
// The disk fills up during the save (a file size limit stands in for it): the
// file that was there stays whole, and the system's reason is said.
TEST(QorvctlProgram, ReceiveOntoAFullDiskKeepsTheOldFile)
{
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        GTEST_SKIP() << "prlimit is not installed";
    QTemporaryDir dir;
    const QString old = dir.filePath(QStringLiteral("old.qorv"));
    const QByteArray before = keptFile(old);
    QProcess process;
    QProcessEnvironment environment = speaking(QStringLiteral("C"));
    // QORV_SIMULATE makes the program use a simulated router in routes mode instead of hardware.
    environment.insert(QStringLiteral("QORV_SIMULATE"), QStringLiteral("routes"));
    process.setProcessEnvironment(environment);
    // An ignored SIGXFSZ stays ignored across exec: the write fails with EFBIG instead.
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; exec \"$0\" --fsize=2048 \"$1\" receive \"$2\""),
                                           prlimit, qorvctlProgram(), old});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), kExitFile);
    const QString said = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("qorvctl: unable to save %1: File too large").arg(old))) << said.toStdString();
    EXPECT_EQ(contents(old), before);
    // Only the old file may be in the folder, so no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.qorv")}) << "no copy left behind";
}

// Ctrl+C in the middle of a receive or send from a slow router: the program
// ends within half a second with 130; a receive leaves the file it was to
// write as it was, a send says the router may hold part of the configuration.
TEST(QorvctlProgram, CtrlCStopsAReceiveOrSendAtOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.qorv"));
    const QByteArray before = keptFile(file);
    QProcessEnvironment environment = speaking(QStringLiteral("C"));
    environment.insert(QStringLiteral("QORV_SIMULATE"), QStringLiteral("routes"));
    // Slows the simulated router so the exchange is still running when the signal arrives.
    environment.insert(QStringLiteral("QORV_SIMULATE_DELAY"), QStringLiteral("150"));
    struct Case {
        const char* command;
        const char* said;
    };
    const std::array<Case, 2> cases = {{
        {"receive", "qorvctl: Receive cancelled: nothing was changed\n"},
        {"send", "qorvctl: Send cancelled\nqorvctl: The configuration may be partly written\n"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setReadChannel(QProcess::StandardError);
        process.start(qorvctlProgram(), {QLatin1String(c.command), file});
        ASSERT_TRUE(process.waitForStarted(10000));
        // Its progress shows on standard error once the exchange runs.
        QByteArray said;
        // Reads standard error until a percent sign shows that progress has started, or until 10 s
        // pass with nothing new.
        while (!said.contains("%") && process.waitForReadyRead(10000))
            said += process.readAllStandardError();
        ASSERT_TRUE(said.contains("%")) << said.toStdString();
        // A further 500 ms puts the signal in the middle of the exchange, not at its start.
        QThread::msleep(500);
        QElapsedTimer took;
        took.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGINT), 0);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_LT(took.elapsed(), 500);
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // 130 is 128 plus SIGINT's number, 2, as shells report a Ctrl+C. The process must still
        // end normally, not by the signal.
        EXPECT_EQ(process.exitCode(), 130);
        said += process.readAllStandardError();
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        // Send only reads the file and receive must not replace it, so the file keeps its bytes in
        // both cases.
        EXPECT_EQ(contents(file), before);
    }
}
#endif

#if defined(Q_OS_LINUX)
namespace {
// Runs qorvctl against the simulated router, as nobody when the test runs as
// root, so that a fault can never replace a device node of the machine.
int runUnprivileged(const QStringList& arguments, QString* said = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = speaking(QStringLiteral("C"));
    environment.insert(QStringLiteral("QORV_SIMULATE"), QStringLiteral("routes"));
    process.setProcessEnvironment(environment);
    QStringList command = QStringList{qorvctlProgram()} + arguments;
    // As root, setpriv runs the program as user and group 65534 with no extra groups.
    if (getuid() == 0)
        command = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")} + command;
    // start takes the argument list by reference. When not root, takeFirst has already taken the
    // program off the list, so only the arguments are passed.
    process.start(getuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command);
    if (!process.waitForFinished(60000))
        return -1;
    if (said)
        *said = QString::fromLocal8Bit(process.readAllStandardError());
    // A timeout or a crash gives -1, which no exit code matches.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}
} // namespace

// A name that leads to a pipe or a device is written into, never replaced by a
// new file: a reader gets the bytes, a device node stays a device node.
TEST(QorvctlProgram, PipesAndDevicesAreWrittenIntoNeverReplaced)
{
    if (getuid() == 0 && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "setpriv is not installed";
    QTemporaryDir dir;
    // The folder is opened to others so the unprivileged program can reach the pipe and the link.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString pipe = dir.filePath(QStringLiteral("pipe.qorv"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {QStringLiteral("-m"), QStringLiteral("666"), pipe}), 0);
    QProcess reader;
    // cat opens the pipe for reading first. Otherwise the program's open for writing would block.
    reader.start(QStringLiteral("cat"), {pipe});
    ASSERT_TRUE(reader.waitForStarted());
    EXPECT_EQ(runUnprivileged({QStringLiteral("receive"), pipe}), kExitOk);
    ASSERT_TRUE(reader.waitForFinished(30000));
    // The simulated router holds the sample configuration, and that is what comes through the
    // pipe.
    EXPECT_EQ(reader.readAllStandardOutput(), bytesOf(sampleConfiguration()));
    EXPECT_FALSE(QFileInfo(pipe).isFile());
    EXPECT_TRUE(QFileInfo::exists(pipe));

    const QString full = dir.filePath(QStringLiteral("full.qorv"));
    // /dev/full fails every write with "No space left on device". The link to it must stay a link.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    QString said;
    EXPECT_EQ(runUnprivileged({QStringLiteral("receive"), full}, &said), kExitFile);
    EXPECT_TRUE(said.contains(QStringLiteral("qorvctl: unable to save %1: No space left on device").arg(full))) << said.toStdString();
    EXPECT_TRUE(QFileInfo(full).isSymLink());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile());
}

// After "route FILE on" the shell offers the sources the file has, then its
// destinations; after "remove FILE" its devices.
TEST(QorvctlProgram, CompletionOffersTheNamesAFileHolds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("stage.qorv"));
    writeImageFile(file, sampleConfiguration());
    struct Case {
        QStringList words;  // the last is being typed
        QStringList offered;
    };
    const std::array<Case, 4> cases = {{
        {{"route", file, "on", ""},
         {"MIDI In", "Keys In 1", "Keys In 2", "Synth In 1", "Synth In 2", "Synth In 3", "Drum Machine In 1"}},
        {{"route", file, "on", "Keys In 1", "Sy"}, {"Synth Out 1", "Synth Out 2", "Synth Out 3"}},
        {{"route", "--to-router", "on"}, {"on"}},
        {{"remove", file, "D"}, {"Drum Machine"}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.join(QLatin1Char(' ')).toStdString());
        QString words = QStringLiteral("qorvctl");
        // Each word is quoted singly, so names with spaces stay one word in COMP_WORDS.
        for (const QString& word : c.words)
            words += QStringLiteral(" '") + word + QLatin1Char('\'');
        QProcess bash;
        QProcessEnvironment environment = speaking(QStringLiteral("C"));
        // The built program's folder goes first in PATH, so the completion script calls this
        // qorvctl when it asks for names.
        environment.insert(QStringLiteral("PATH"), QFileInfo(qorvctlProgram()).absolutePath() + QLatin1Char(':')
                                                      + environment.value(QStringLiteral("PATH")));
        bash.setProcessEnvironment(environment);
        bash.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                            QStringLiteral("source '" QORV_SOURCE_DIR "/packaging/linux/qorvctl.bash-completion'; "
                                                           "COMP_WORDS=(%1); COMP_CWORD=%2; _qorvctl; printf '%s\\n' \"${COMPREPLY[@]}\"")
                                                .arg(words)
                                                .arg(c.words.size())});
        ASSERT_TRUE(bash.waitForFinished(30000));
        const QStringList offered = QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(offered, c.offered);
    }
}
#endif

// Each command's help lists only the options it takes, and no help line ends in a space.
TEST(QorvctlProgram, HelpListsEachCommandsOwnOptions)
{
    const QString program = qorvctlProgram();
    struct Case {
        QStringList arguments;
        bool json;
    };
    const std::array<Case, 5> cases = {{
        {{QStringLiteral("--help")}, true},  // as "show FILE.qorv [--json]"
        {{QStringLiteral("doctor"), QStringLiteral("--help")}, false},
        {{QStringLiteral("receive"), QStringLiteral("--help")}, false},
        {{QStringLiteral("show"), QStringLiteral("--help")}, true},
        {{QStringLiteral("hex-info"), QStringLiteral("--help")}, true},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess process;
        process.start(program, c.arguments);
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // --json appears in the top-level help through show's usage line, and in the help of show
        // and hex-info. It does not appear for doctor or receive.
        EXPECT_EQ(out.contains(QStringLiteral("--json")), c.json) << out.toStdString();
        for (const QString& line : out.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << '"' << line.toStdString() << '"';
    }
    // An option a command does not take is a usage error.
    QProcess process;
    process.start(program, {QStringLiteral("doctor"), QStringLiteral("--json")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 2);
}

// show and diff read a configuration as strictly as send: anything but 4096
// bytes is refused, never shown half made up.
TEST_F(CliTest, ShowAndDiffRefuseFilesThatAreNotAConfiguration)
{
    const QString good = path(QStringLiteral("good.qorv"));
    writeImageFile(good, sampleConfiguration());
    for (int size : {0, 100, 4095, 4097}) {
        SCOPED_TRACE(size);
        QFile bad(path(QStringLiteral("bad.qorv")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray bytes(reinterpret_cast<const char*>(sampleConfiguration().rawBytes()), kImageSize);
        // Resizing cuts the image or pads it with zeros, giving files of 0, 100, 4095 and 4097
        // bytes.
        bytes.resize(size, '\0');
        bad.write(bytes);
        bad.close();
        EXPECT_EQ(Commands::show(bad.fileName(), false, out.stream(), err.stream(), UiLanguage::English), kExitFile);
        EXPECT_EQ(Commands::diff(good, bad.fileName(), out.stream(), err.stream(), UiLanguage::English), kExitFile);
        EXPECT_EQ(Commands::diff(bad.fileName(), good, out.stream(), err.stream(), UiLanguage::English), kExitFile);
    }
    // Standard error keeps every message, so the last size's refusal is checked once, after the
    // loop.
    EXPECT_TRUE(err.text().contains(QStringLiteral("holds 4097 bytes; a configuration is exactly 4096 bytes")));
    // No refused pair may reach the comparison and be called identical.
    EXPECT_FALSE(out.text().contains(QStringLiteral("identical")));
}

// Every refusal of a firmware file says why, before anything is erased.
TEST_F(CliTest, UpdateSaysWhyAFileIsRefused)
{
    router.mode = RouterMode::Update;
    const std::vector<std::string> lines = {linearRecord(0x1D00), hexRecord(0, 0x1000, ramp(16)), hexRecord(1, 0, {})};
    struct Case {
        QString file;
        QString reason;
    };
    // Each case gives the file and a part of the reason that must appear on standard error.
    const std::array<Case, 5> cases = {{
        {writeFirmware(dir, QStringLiteral("sig.hex"), lines, "\n", "QORV-Marbeno soft"),
         QStringLiteral("Line 1: it must begin with \"QORV-Marbeno Soft\"")},
        {dir.filePath(QStringLiteral("absent.hex")), QStringLiteral("cannot read")},
        {dir.path(), QStringLiteral("cannot read")},
        {writeFirmware(dir, QStringLiteral("cr.hex"), lines, "\r"), QStringLiteral("the lines end in CR alone")},
        {writeFirmware(dir, QStringLiteral("overlap.hex"), {linearRecord(0x1D00), hexRecord(0, 0x1000, ramp(16)),
                                                            hexRecord(0, 0x1008, ramp(2, 0x90)), hexRecord(1, 0, {})}),
         QStringLiteral("Line 4: writes other data over bytes an earlier record wrote")},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        router.bootCommands.clear();
        EXPECT_EQ(Commands::update(c.file, access()), kExitFile);
        EXPECT_TRUE(err.text().contains(c.reason)) << err.text().toStdString();
        // Whatever the reason, Erase (code 2) must not go out.
        EXPECT_EQ(std::count(router.bootCommands.begin(), router.bootCommands.end(), 2), 0);
    }
}

// An update that verified and started the firmware, whose router never came
// back, exits with its own code; one whose router was pulled out names what the
// flash holds.
TEST_F(CliTest, UpdateEndingsHaveTheirOwnExitCodes)
{
    router.mode = RouterMode::Update;
    router.clock = &clock;
    // The restart takes longer than the update is prepared to wait, so it ends with kExitNotBack
    // and not kExitOk.
    router.restartMilliseconds = 30000;
    EXPECT_EQ(Commands::update(firmware(10), access()), kExitNotBack);
    EXPECT_TRUE(err.text().contains(QStringLiteral("has not come back")));

    // Moving the clock past the restart leaves the router answering again before the next run.
    clock.advance(30000);  // the router is back from that restart
    router.mode = RouterMode::Update;
    router.restartMilliseconds = 0;
    // The router is unplugged after four answers, once the flash is erased. The message has to say
    // so.
    router.faults.unplugAfter = 4;  // Version, Erase, two Program packets
    EXPECT_EQ(Commands::update(firmware(40), access()), kExitNoRouter);
    EXPECT_TRUE(err.text().contains(QStringLiteral("Update stopped: the QORV was disconnected. The flash was erased; "
                                                   "the router waits in its bootloader: run the update again.")))
        << err.text().toStdString();

    router.plugIn();
    router.faults.unplugAfter = -1;
    // Unplugging is turned off. The router answers Version and Erase, then falls silent at the
    // first Program.
    router.faults.answersLeft = 2;  // Version, Erase
    EXPECT_EQ(Commands::update(firmware(40), access()), kExitNoAnswer);
    EXPECT_TRUE(err.text().contains(QStringLiteral("(the Program got no answer)"))) << err.text().toStdString();
}

namespace {
ConfigImage imageOf(const QString& file)
{
    ConfigImage image;
    // The number of bytes read is ignored. A short file leaves the rest of the image as
    // ConfigImage's default.
    readImageFile(file, image);
    return image;
}
} // namespace

// Each edit by names does what the same edit does to the image in the window:
// the expected images are made with the image's own edits at device and port
// numbers worked out by hand from the sample (Keys 2 ports, Synth 3, Drum
// Machine 1).
TEST_F(CliTest, EditCommandsDoWhatTheWindowsEditsDo)
{
    using Edit = std::function<void(ConfigImage&)>;
    struct Case {
        const char* name;
        QStringList arguments;  // after the file; "remove" alone removes
        Edit expected;
    };
    // Device and port numbers start at 0. For example, "Keys In 2 -> Drum Machine Out 1" is
    // toggleRoute(0, 1, 2, 0).
    const std::vector<Case> cases = {
        {"a route between devices on", {"on", "Keys In 2", "Drum Machine Out 1"}, [](ConfigImage& i) { i.toggleRoute(0, 1, 2, 0); }},
        {"a route between devices off", {"off", "Keys In 1", "Synth Out 1"}, [](ConfigImage& i) { i.toggleRoute(0, 0, 1, 0); }},
        {"from the router's MIDI In", {"on", "MIDI In", "Keys Out 1"}, [](ConfigImage& i) { i.toggleFromMidiIn(0, 0); }},
        {"to the router's MIDI Out", {"on", "Synth In 2", "MIDI Out"}, [](ConfigImage& i) { i.toggleToMidiOut(1, 1); }},
        {"MIDI thru off", {"off", "MIDI In", "MIDI Out"}, [](ConfigImage& i) { i.toggleMidiThru(); }},
        {"two routes in one call", {"on", "Synth In 1", "Keys Out 2", "Drum Machine In 1", "Synth Out 3"},
         [](ConfigImage& i) {
             i.toggleRoute(1, 0, 0, 1);
             i.toggleRoute(2, 0, 1, 2);
         }},
        {"a route already on stays on", {"on", "Keys In 1", "Synth Out 1"}, [](ConfigImage&) {}},
        {"a route already off stays off", {"off", "Keys In 2", "Keys Out 1"}, [](ConfigImage&) {}},
        {"remove by name", {"remove", "Synth"}, [](ConfigImage& i) { i.removeDevice(1); }},
        {"remove by slot", {"remove", "#2"}, [](ConfigImage& i) { i.removeDevice(2); }},
    };
    const QString file = path(QStringLiteral("edit.qorv"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh sample file.
        writeImageFile(file, sampleConfiguration());
        ConfigImage expected = sampleConfiguration();
        c.expected(expected);
        const bool removal = c.arguments[0] == QLatin1String("remove");
        const int exit = removal ? Commands::remove({file}, c.arguments[1], access())
                                 : Commands::route({file}, c.arguments[0] == QLatin1String("on"), c.arguments.mid(1), access());
        EXPECT_EQ(exit, kExitOk);
        EXPECT_EQ(imageOf(file), expected);

        // The same edit of what the router holds: received, edited, sent.
        router.image = sampleConfiguration();
        // A first argument with no file and true sends the same edit to the router: it is
        // received, edited and sent back.
        const int routerExit = removal ? Commands::remove({{}, true}, c.arguments[1], access())
                                       : Commands::route({{}, true}, c.arguments[0] == QLatin1String("on"), c.arguments.mid(1), access());
        EXPECT_EQ(routerExit, kExitOk);
        EXPECT_EQ(router.image, expected);
    }
}

// A name the configuration does not have, or has twice, changes nothing: a
// usage error that lists the names there are.
TEST_F(CliTest, UnknownOrSharedNamesChangeNothing)
{
    ConfigImage twins = sampleConfiguration();
    // Slot 2 is replaced by a second "Keys", so "Keys" names two devices.
    putDevice(twins, 2, 0x0582, 0x0160, 7, 2, "Keys");
    const QString file = path(QStringLiteral("twins.qorv"));
    writeImageFile(file, twins);
    struct Case {
        QStringList arguments;
        const char* says;
    };
    const std::array<Case, 5> cases = {{
        {{"on", "Keys In 9", "Synth Out 1"}, "no source is named \"Keys In 9\"; the sources are: \"MIDI In\", \"Keys In 1\""},
        {{"on", "Synth In 1", "Organ Out 1"}, "no destination is named \"Organ Out 1\"; the destinations are: \"MIDI Out\""},
        {{"on", "Keys In 1", "Synth Out 1"}, "2 devices make source \"Keys In 1\"; name the device by its slot, as in \"#0 In 1\""},
        {{"remove", "Keys"}, "2 devices are named \"Keys\"; name the device by its slot, as in \"#0\""},
        {{"remove", "Organ"}, "no device is named \"Organ\"; the devices are: \"Keys\", \"Synth\", \"Keys\""},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const int exit = c.arguments[0] == QLatin1String("remove")
            ? Commands::remove({file}, c.arguments[1], access())
            : Commands::route({file}, true, c.arguments.mid(1), access());
        EXPECT_EQ(exit, kExitUsage);
        EXPECT_TRUE(err.text().contains(QString::fromUtf8(c.says))) << err.text().toStdString();
        // Every refusal leaves the file byte for byte as it was.
        EXPECT_EQ(imageOf(file), twins) << "nothing written";
    }
    // The slot tells them apart.
    ASSERT_EQ(Commands::route({file}, true, {QStringLiteral("#2 In 2"), QStringLiteral("Synth Out 3")}, access()), kExitOk);
    ConfigImage expected = twins;
    // The slot names the second Keys: "#2 In 2" is device 2, port 1, and "Synth Out 3" is device
    // 1, port 2.
    expected.toggleRoute(2, 1, 1, 2);
    EXPECT_EQ(imageOf(file), expected);
}

namespace {
// Images of every kind: the project's own, the fuzz corpus's, and random bytes
// (device tables without an end, names of any byte, ports above 8, routes to
// devices that are not there).
std::vector<ConfigImage> imagesOfEveryKind()
{
    // The default image and the empty image are both included, as they may differ.
    std::vector<ConfigImage> images = {ConfigImage{}, ConfigImage::empty(), sampleConfiguration(), largestConfiguration()};
    for (const QString& name : QDir(QStringLiteral(QORV_SOURCE_DIR "/fuzz/corpus/config_image")).entryList(QDir::Files)) {
        ConfigImage image;
        readImageFile(QStringLiteral(QORV_SOURCE_DIR "/fuzz/corpus/config_image/") + name, image);
        images.push_back(image);
    }
    // A fixed seed makes the random images the same on every run, so a failure can be reproduced
    // from its SCOPED_TRACE number.
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1103515245u + 12345u;
        // Returns bits 16 to 23 of the new state, one byte per call.
        return static_cast<std::uint8_t>(state >> 16);
    };
    for (int n = 0; n < 150; ++n) {
        ConfigImage image = n % 3 == 0 ? ConfigImage{} : sampleConfiguration();
        // Every third image is random from the first byte to the last. The others are the sample
        // with 1 + 7n bytes changed at random places, from 1 up to 1037.
        const int changes = n % 3 == 0 ? static_cast<int>(kImageSize) : 1 + n * 7;
        for (int i = 0; i < changes; ++i)
            image.rawBytes()[n % 3 == 0 ? i : (next() << 8 | next()) % kImageSize] = next();
        images.push_back(image);
    }
    return images;
}
} // namespace

// show --json, read back by import, gives every image back byte for byte.
TEST_F(CliTest, JsonRoundTripsEveryImage)
{
    const QString original = path(QStringLiteral("original.qorv"));
    const QString json = path(QStringLiteral("image.json"));
    const QString copy = path(QStringLiteral("copy.qorv"));
    int n = 0;
    for (const ConfigImage& image : imagesOfEveryKind()) {
        SCOPED_TRACE(n++);
        writeImageFile(original, image);
        Capture shown;
        ASSERT_EQ(Commands::show(original, true, shown.stream(), err.stream(), UiLanguage::English), kExitOk);
        QFile file(json);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(shown.bytes());
        file.close();
        ASSERT_EQ(Commands::import(json, copy, out.stream(), err.stream(), UiLanguage::English), kExitOk) << err.text().toStdString();
        // The copy must match byte for byte, including bytes and tables that the JSON's words
        // cannot express alone.
        ASSERT_EQ(imageOf(copy), image);
    }
}

// A JSON edited by hand imports with the rules of the edit commands; a broken
// one is refused with where and why, and nothing is written.
TEST_F(CliTest, HandEditedJsonImportsAsTheEditsWould)
{
    const QString json = path(QStringLiteral("hand.json"));
    const QString target = path(QStringLiteral("hand.qorv"));
    const QJsonObject shown = ConfigText::toJson(sampleConfiguration());
    auto import = [&](const QByteArray& text) {
        QFile file(json);
        file.open(QIODevice::WriteOnly);
        file.write(text);
        file.close();
        // The target is removed before each import, so a refused import can be seen to leave no
        // file.
        QFile::remove(target);
        return Commands::import(json, target, out.stream(), err.stream(), UiLanguage::English);
    };

    // Synth renamed, a route added in words, Keys removed with its routes.
    QJsonObject edited = shown;
    // Changes Synth's name to "Lead" and removes Keys, so the route added below must name Lead.
    QJsonArray devices = edited[QStringLiteral("devices")].toArray();
    QJsonObject synth = devices[1].toObject();
    synth[QStringLiteral("name")] = QStringLiteral("Lead");
    devices[1] = synth;
    devices.removeAt(0);
    edited[QStringLiteral("devices")] = devices;
    QJsonArray routes = edited[QStringLiteral("routes")].toArray();
    routes.append(QStringLiteral("Drum Machine In 1 -> Lead Out 1"));
    edited[QStringLiteral("routes")] = routes;
    ASSERT_EQ(import(QJsonDocument(edited).toJson()), kExitOk) << err.text().toStdString();
    ConfigDocument document;
    document.load(sampleConfiguration());
    ConfigImage renamed = sampleConfiguration();
    DeviceEntry lead = renamed.device(1);
    lead.deviceName = "Lead";
    renamed.setDevice(1, lead);
    // The expected image is built through ConfigDocument, as the window would build it: rename
    // first, then add the route, then remove Keys. globalPort is taken from the sample, so the
    // route's ports use the sample's numbering, which stays valid because Keys is removed after
    // the route is added.
    document.replace(renamed, {});
    document.toggle({sampleConfiguration().globalPort(2, 0), sampleConfiguration().globalPort(1, 0)}, {});
    document.removeDevice(0, {});
    EXPECT_EQ(imageOf(target), document.image());

    struct Case {
        const char* name;
        QByteArray text;
        const char* says;
    };
    QJsonObject unknown = shown;
    QJsonArray more = unknown[QStringLiteral("routes")].toArray();
    more.append(QStringLiteral("Organ In 1 -> Synth Out 1"));
    unknown[QStringLiteral("routes")] = more;
    QJsonObject thru = shown;
    thru[QStringLiteral("midiThru")] = false;
    QJsonObject badBytes = shown;
    QJsonObject bytes = badBytes[QStringLiteral("bytes")].toObject();
    bytes[QStringLiteral("flags")] = QStringLiteral("zz");
    badBytes[QStringLiteral("bytes")] = bytes;
    const std::array<Case, 5> cases = {{
        {"cut short", QJsonDocument(shown).toJson().left(200), "line 5: unterminated string"},
        {"not an object", "[1, 2]", "line 1: expected an object"},
        {"an unknown port", QJsonDocument(unknown).toJson(), "routes[7]: no source is named \"Organ In 1\""},
        {"MIDI thru off, its route still listed", QJsonDocument(thru).toJson(), "midiThru: must be true exactly when"},
        {"bytes that are not hexadecimal", QJsonDocument(badBytes).toJson(), "bytes.flags: expected 1 bytes as 2 hexadecimal digits"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(import(c.text), kExitFile);
        EXPECT_TRUE(err.text().contains(QString::fromUtf8(c.says))) << err.text().toStdString();
        EXPECT_FALSE(QFile::exists(target));
    }
}

// A setup made from nothing but a list of devices and route commands, sent to
// the router and received back the same.
TEST_F(CliTest, SetupBuiltFromNothingReachesTheRouterWhole)
{
    const QString json = path(QStringLiteral("stage.json"));
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"devices": [
        {"slot": 0, "vendorId": "0582", "productId": "0160", "name": "Piano", "serial": 1, "ports": 1},
        {"slot": 1, "vendorId": "1235", "productId": "0032", "name": "Pads", "serial": 2, "ports": 2}],
      "routes": []})");
    file.close();
    const QString stage = path(QStringLiteral("stage.qorv"));
    ASSERT_EQ(Commands::import(json, stage, out.stream(), err.stream(), UiLanguage::English), kExitOk) << err.text().toStdString();
    ASSERT_EQ(Commands::route({stage}, true, {QStringLiteral("Piano In 1"), QStringLiteral("Pads Out 1"),
                                              QStringLiteral("Piano In 1"), QStringLiteral("Pads Out 2"),
                                              QStringLiteral("MIDI In"), QStringLiteral("Piano Out 1")},
                              access()),
              kExitOk);
    // routeLines keeps its own order, not the order the routes were given in: the MIDI In route is
    // given last but listed first.
    EXPECT_EQ(ConfigText::routeLines(imageOf(stage)),
              (QStringList{QStringLiteral("MIDI In -> Piano Out 1"), QStringLiteral("Piano In 1 -> Pads Out 1"),
                           QStringLiteral("Piano In 1 -> Pads Out 2")}));
    ASSERT_EQ(Commands::send(stage, access()), kExitOk);
    const QString back = path(QStringLiteral("back.qorv"));
    ASSERT_EQ(Commands::receive(back, access()), kExitOk);
    // What comes back from the router is the file sent, byte for byte.
    EXPECT_EQ(imageOf(back), imageOf(stage));
}

// A name may hold what looks like a placeholder: it is shown as it is.
TEST_F(CliTest, NamesWithPercentSignsAreShownAsTheyAre)
{
    ConfigImage image = ConfigImage::empty();
    // The names hold %3, %4 and %1, which QString::arg would replace if a name were passed through
    // it as a format string.
    putDevice(image, 0, 0x0582, 0x0160, 77, 2, "Pad %3");
    putDevice(image, 1, 0x1235, 0x0032, 88, 1, "Mix %4%1");
    image.toggleRoute(0, 1, 1, 0);
    const QString file = path(QStringLiteral("percent.qorv"));
    writeImageFile(file, image);
    ASSERT_EQ(Commands::show(file, false, out.stream(), err.stream(), UiLanguage::English), kExitOk);
    const QString shown = out.text();
    EXPECT_TRUE(shown.contains(QStringLiteral("0582 / 0160  Pad %3  serial 77  2 ports"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1235 / 0032  Mix %4%1  serial 88  1 port"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Pad %3 In 2 -> Mix %4%1 Out 1"))) << shown.toStdString();
    // The same names are found when used as route arguments, and the route lands on device 0, port
    // 0 to device 1, port 0.
    ASSERT_EQ(Commands::route({file}, true, {QStringLiteral("Pad %3 In 1"), QStringLiteral("Mix %4%1 Out 1")}, access()), kExitOk);
    image.toggleRoute(0, 0, 1, 0);
    EXPECT_EQ(imageOf(file), image);
}
