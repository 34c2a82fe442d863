/*
 * Drives a Session against a simulated router and a fake clock, and watches what it shows through
 * a recording view: the messages logged, the buttons enabled and the stars drawn. Each test calls
 * connect, then ticks the session and advances the clock itself, so every timing it checks is
 * counted in ticks and fake milliseconds. startSmallUpdate puts the router in update mode, lets
 * the Version reply arrive, chooses a one-record firmware and starts the chained update, which the
 * update tests then tick through. The last tests check how the work folder path is built from
 * HOMEPATH or the home folder, and that preparing the folder copies the program's default
 * configuration only into a new folder.
 */
#include "core/session.h"
#include "core/work_folder.h"
#include "link/clock.h"
#include "hex_helpers.h"
#include "recording_view.h"
#include "sim/sim_router.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
class SessionTest : public ::testing::Test {
protected:
    // Points the preferences at the temporary folder, so anything the session stores lands there
    // and goes away with the test.
    void SetUp() override { session.preferences().useWorkFolder(dir.path()); }

    QTemporaryDir dir;
    SimRouter router{RouterMode::Routes};
    SimBackend backend{router};
    FakeClock clock;
    RecordingView view;
    // Declared last because it is built from the backend, clock and view; members are built in
    // declaration order, so those three exist before it.
    Session session{backend, clock, view};
};
} // namespace

// Connecting again to a router that is no longer there disables what the
// connection had enabled, and the tick then sends nothing.
TEST_F(SessionTest, OfflineRouterLeavesTheLinkEmptyAndTheTickIdle)
{
    session.connect();
    ASSERT_TRUE(view.enabled(Button::Receive));
    router.unplug();
    // Clearing the log and the written frames leaves only what the second connect does to be
    // checked.
    view.log.clear();
    router.written.clear();
    session.connect();
    EXPECT_EQ(view.ids(), std::vector<Msg>{Msg::Offline});
    EXPECT_FALSE(view.enabled(Button::Receive));
    EXPECT_FALSE(view.enabled(Button::Send));
    EXPECT_FALSE(session.isOpen());
    // A thousand ticks, one fake millisecond apart, give any timed send a full second to go out
    // over the closed link.
    for (int i = 0; i < 1000; ++i) {
        session.tick();
        clock.advance(1);
    }
    EXPECT_TRUE(router.written.empty());
}

TEST_F(SessionTest, RoutesModeIsActedOnExactlyOnce)
{
    session.connect();
    EXPECT_TRUE(router.written.empty()) << "the Version command waits for the tick";
    // The clock does not move here, so the Version, its reply and the routes-mode message all come
    // within five ticks at the same instant.
    for (int i = 0; i < 5; ++i)
        session.tick();
    EXPECT_EQ(view.ids(), (std::vector<Msg>{Msg::Connected, Msg::RoutesMode}));
    EXPECT_TRUE(view.enabled(Button::Receive));
    EXPECT_TRUE(view.enabled(Button::Send));
    EXPECT_FALSE(view.enabled(Button::HexFile));
    EXPECT_FALSE(view.enabled(Button::Update));
    EXPECT_EQ(session.mode(), SessionMode::Idle);
    clock.advance(1000);
    session.tick();
    // The one frame is the Version from the first ticks: seeing routes mode sends nothing further,
    // even a second later.
    EXPECT_EQ(router.written.size(), 1u);
}

TEST_F(SessionTest, ConnectingAgainClosesReopensAndAsksAgain)
{
    // With no reply, the first Version is still waiting on its time-out when connect is called
    // again.
    router.faults.noReply = true;
    session.connect();
    session.tick();
    session.connect();
    EXPECT_EQ(router.opens, 2);
    EXPECT_EQ(view.ids(), (std::vector<Msg>{Msg::Connected, Msg::Connected}));
    // The new Version goes out once the first one's time-out has passed.
    clock.advance(401);
    session.tick();
    ASSERT_EQ(router.written.size(), 2u);
    // The resent Version is the same frame as the first.
    EXPECT_EQ(router.written[1], router.written[0]);

    router.unplug();
    session.tick();  // reads fail and deliver nothing; the link stays open
    EXPECT_TRUE(session.isOpen());
    session.connect();
    // Connecting again finds the router gone, so the link that stayed open through the failed
    // reads is closed.
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(view.ids().back(), Msg::Offline);
}

// Starts a chained update of a small valid firmware against the simulated bootloader.
void startSmallUpdate(Session& session, SimRouter& router, const QTemporaryDir& dir, FakeClock& clock)
{
    // The mode is set before connecting so that the Version reply reports update mode; the three
    // ticks let that reply arrive.
    router.mode = RouterMode::Update;
    session.connect();
    for (int i = 0; i < 3; ++i) {
        session.tick();
        clock.advance(1);
    }
    // An extended linear address of 0x1D00, one 16-byte data record at 0x1000, and the end-of-file
    // record.
    const QString path = writeFirmware(dir, QStringLiteral("fw.hex"),
                                       {linearRecord(0x1D00), hexRecord(0, 0x1000, ramp(16)), hexRecord(1, 0, {})});
    const std::filesystem::path file = fsPath(path);
    // The path is passed by pointer; a null pointer stands for a cancelled file dialog.
    session.chooseFirmware(&file, path);
    ASSERT_TRUE(session.status().fileAccepted);
    session.update().startUpdate();
}

TEST_F(SessionTest, ProgressStarsEveryTwentySixTicks)
{
    router.faults.noReply = true;  // the Erase stays unanswered: the update shows progress
    startSmallUpdate(session, router, dir, clock);
    ASSERT_EQ(session.mode(), SessionMode::UpdateProgress);
    std::vector<int> starTicks;
    for (int t = 1; t <= 80; ++t) {
        const int before = view.stars;
        session.tick();
        clock.advance(1);
        if (view.stars != before)
            starTicks.push_back(t);
    }
    // With one star every 26 ticks counted from the first tick after the start, 80 ticks hold
    // exactly the stars at 26, 52 and 78.
    EXPECT_EQ(starTicks, (std::vector<int>{26, 52, 78}));
}

TEST_F(SessionTest, CopyProgressEndsOnTheFifteenthStarAndReconnectsWithoutVersion)
{
    startSmallUpdate(session, router, dir, clock);
    // The 200-tick cap makes a stalled update fail the ASSERT below instead of looping forever.
    for (int i = 0; i < 200 && session.mode() != SessionMode::CopyProgress; ++i) {
        session.tick();
        clock.advance(1);
    }
    ASSERT_EQ(session.mode(), SessionMode::CopyProgress);
    const std::size_t writes = router.written.size();
    view.log.clear();
    const int stars = view.stars;
    int ticks = 0;
    while (session.mode() == SessionMode::CopyProgress && ticks < 1000) {
        session.tick();
        clock.advance(1);
        ++ticks;
    }
    EXPECT_EQ(view.stars - stars, 15);
    // Fifteen stars 26 ticks apart put the count-down at more than 14 × 26 = 364 ticks and at most
    // 15 × 26 = 390 ticks.
    EXPECT_LE(ticks, 15 * 26);
    EXPECT_GT(ticks, 14 * 26);
    EXPECT_EQ(view.ids(), (std::vector<Msg>{Msg::Updated, Msg::Connected}));
    for (int i = 0; i < 1000; ++i)
        session.tick();
    // A thousand more ticks write nothing, so the reconnection after the update sends no Version.
    EXPECT_EQ(router.written.size(), writes) << "no Version after the reconnection";
    EXPECT_EQ(session.status().mode, RouterMode::Routes);
    EXPECT_EQ(session.status().outcome, RouterStatus::Outcome::Updated);
}

// Not back after the count-down: looked for every 250 ms, called offline once 10 s have passed.
TEST_F(SessionTest, RouterThatNeverComesBackIsCalledOffline)
{
    router.clock = &clock;
    // A 60 s restart keeps the router off USB well past the 10 s the session waits for it.
    router.restartMilliseconds = 60000;
    startSmallUpdate(session, router, dir, clock);
    for (int i = 0; i < 2000 && view.ids().back() != Msg::Updated; ++i) {
        session.tick();
        clock.advance(1);
    }
    ASSERT_EQ(view.ids().back(), Msg::Updated);
    EXPECT_TRUE(session.status().reconnecting);
    EXPECT_FALSE(view.enabled(Button::Receive));
    const int opens = router.opens;
    // The tick that logged "QORV actualizado" ran at T, and the clock is now T + 1.
    for (int ms = 2; ms < 10000; ++ms) {
        clock.advance(1);
        session.tick();
    }
    EXPECT_EQ(view.ids().back(), Msg::Updated);
    EXPECT_EQ(router.opens, opens) << "a router away from USB cannot be opened";
    clock.advance(1);
    session.tick();
    EXPECT_EQ(view.ids().back(), Msg::Offline);
    EXPECT_FALSE(session.status().reconnecting);
    EXPECT_FALSE(session.isOpen());
    EXPECT_FALSE(view.enabled(Button::Receive));
}

TEST(WorkFolder, FirstRunCopiesTheDefaultOnlyOnce)
{
    QTemporaryDir home;
    QTemporaryDir program;
    QFile seed(QDir(program.path()).filePath(QStringLiteral("last.qorv")));
    ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
    seed.write("seed");
    seed.close();

    // With an empty HOMEPATH the home folder is used, with /QORVConfig appended.
    const QString folder = workFolderPath(QString(), home.path());
    EXPECT_EQ(folder, home.path() + QStringLiteral("/QORVConfig"));
    prepareWorkFolder(folder, program.path());
    QFile copied(QDir(folder).filePath(QStringLiteral("last.qorv")));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("seed"));
    copied.close();

    QFile::remove(copied.fileName());
    // With the copy removed, preparing the folder again does not restore it, so the default is
    // copied only into a folder that is new.
    prepareWorkFolder(folder, program.path());
    EXPECT_FALSE(QFile::exists(copied.fileName())) << "an existing folder is left alone";
}

// HOMEPATH, where the system sets it, comes before the home folder, written
// with the system's separators, a trailing one or not.
TEST(WorkFolder, HomePathWinsOverTheHomeFolder)
{
    const struct {
        const char* homePath;
        const char* expected;
    } cases[] = {
        {"", "/home/x/QORVConfig"},
        {"/Users/José", "/Users/José/QORVConfig"},
        {"/Users/bob/", "/Users/bob/QORVConfig"},
    };
    for (const auto& c : cases) {
        // Native separators give the Windows form, with backslashes, of each case's path.
        const QString homePath = QDir::toNativeSeparators(QString::fromUtf8(c.homePath));
        EXPECT_EQ(workFolderPath(homePath, QStringLiteral("/home/x")), QString::fromUtf8(c.expected)) << c.homePath;
    }
}

// On Windows HOMEPATH is read on its HOMEDRIVE, whatever the current folder's
// drive; elsewhere it does not count.
TEST(WorkFolder, HomePathCountsOnlyOnWindows)
{
    // Both variables are saved here and restored at the end, because qputenv changes the
    // environment of the whole test process.
    const QByteArray savedPath = qgetenv("HOMEPATH");
    const QByteArray savedDrive = qgetenv("HOMEDRIVE");
    const struct {
        const char* drive;
        const char* path;
        const char* folder;  // on Windows
    } cases[] = {
        {"C:", "\\Users\\José Müller", "C:/Users/José Müller/QORVConfig"},
        {"H:", "\\", "H:/QORVConfig"},
        {"", "\\Users\\bob", "/Users/bob/QORVConfig"},
        {"H:", "\\\\server\\home\\bob", "//server/home/bob/QORVConfig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        qputenv("HOMEDRIVE", QByteArray(c.drive));
        qputenv("HOMEPATH", QString::fromUtf8(c.path).toLocal8Bit());
#ifdef Q_OS_WIN
        EXPECT_EQ(workFolderPath(homePathVariable(), QString()), QString::fromUtf8(c.folder));
#else
        // HOMEPATH is set above, so an empty result shows that it is ignored off Windows.
        EXPECT_TRUE(homePathVariable().isEmpty()) << "elsewhere the work folder is ~/QORVConfig";
        EXPECT_EQ(workFolderPath(homePathVariable(), QStringLiteral("/home/bob")), QStringLiteral("/home/bob/QORVConfig"));
#endif
    }
    qputenv("HOMEPATH", savedPath);
    qputenv("HOMEDRIVE", savedDrive);
}
