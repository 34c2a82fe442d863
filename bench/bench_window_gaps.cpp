// How long the window's event loop goes without turning while a job runs on the
// router: the longest gap between two events of a 10 ms timer, during a receive
// and a send of the largest configuration against the simulated router at a
// given time per reply, and during an update of the demo firmware. A user feels
// a window that misses its timer by more than a few tens of milliseconds.
#include "link/clock.h"
#include "sim/sim_router.h"
#include "ui/dialogs.h"
#include "ui/main_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

namespace {
constexpr double kGoalMilliseconds = 30;

// Picks the demo firmware; every other dialog is cancelled.
class FirmwareDialogs final : public Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&, const QString&) override
    {
        return QStringLiteral(QORV_SOURCE_DIR "/data/demo-firmware.hex");
    }
    std::optional<QString> saveFile(QWidget*, const QString&) override { return std::nullopt; }
    std::optional<QColor> pickColor(QWidget*, const QColor&) override { return std::nullopt; }
    bool askYesNo(QWidget*, const QString&, const QString&, DefaultAnswer) override { return false; }
    void showError(QWidget*, const QString&) override {}
};

// Runs the event loop until `done` holds, or 120 s have passed.
void runUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    poll.start();
    if (!done())
        loop.exec();
}

struct Gaps {
    double seconds = 0;
    double longest = 0;  // ms between two beats of the 10 ms timer
    double longestAt = 0;  // s into the job, when it ended
    bool ended = false;
};

// Presses `button`, then measures until the job it started has ended.
Gaps during(TMainForm& form, QPushButton* button)
{
    Gaps gaps;
    QElapsedTimer took;
    took.start();
    QElapsedTimer since;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const double gap = since.nsecsElapsed() / 1e6;
        if (gap > gaps.longest) {
            gaps.longest = gap;
            gaps.longestAt = took.elapsed() / 1000.0;
        }
        since.restart();
    });
    since.start();
    beat.start();
    button->click();
    const auto idle = [&] {
        const RouterStatus& status = form.session().status();
        return status.job == RouterStatus::Job::None && !status.linkBusy;
    };
    runUntil(idle);
    gaps.ended = idle();
    gaps.seconds = took.elapsed() / 1000.0;
    return gaps;
}

struct Window {
    explicit Window(RouterMode mode, std::uint32_t latency) : router(mode)
    {
        router.image = largestConfiguration();
        router.clock = &clock;
        router.wait = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        router.faults.replyDelayMs = latency;
        router.restartMilliseconds = 2000;
        form = std::make_unique<TMainForm>(MainFormOptions::inFolder(backend, clock, dialogs, home.path()));
        form->show();
    }
    SteadyClock clock;
    SimRouter router;
    SimBackend backend{router};
    FirmwareDialogs dialogs;
    QTemporaryDir home;
    std::unique_ptr<TMainForm> form;
};

bool report(const char* job, std::uint32_t latency, const Gaps& gaps)
{
    const bool met = gaps.ended && gaps.longest <= kGoalMilliseconds;
    std::printf("%-8s %4u ms a reply  %6.1f s  longest gap %5.1f ms (at %5.2f s)  %s\n", job, latency, gaps.seconds,
                gaps.longest, gaps.longestAt, !gaps.ended ? "did not end" : met ? "ok" : "OVER THE GOAL");
    std::fflush(stdout);
    return met;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    registerTahoma();
    std::printf("The window's event loop during router jobs (goal: no gap over %.0f ms)\n", kGoalMilliseconds);
    bool met = true;
    for (std::uint32_t latency : {2u, 20u, 150u}) {
        Window w(RouterMode::Routes, latency);
        runUntil([&] { return w.form->botonRecibir->isEnabled(); });
        met &= report("receive", latency, during(*w.form, w.form->botonRecibir));
        met &= report("send", latency, during(*w.form, w.form->botonEnviar));
    }
    for (std::uint32_t latency : {2u, 20u}) {
        Window w(RouterMode::Update, latency);
        runUntil([&] { return w.form->botonHexFile->isEnabled(); });
        w.form->botonHexFile->click();
        met &= report("update", latency, during(*w.form, w.form->botonTodo));
    }
    return met ? 0 : 1;
}
