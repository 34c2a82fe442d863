#include "ui/job_bar.h"

#include "text/texts.h"

#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <optional>

namespace {
Text jobText(RouterStatus::Job job)
{
    switch (job) {
    case RouterStatus::Job::Send:
        return Text::JobSend;
    case RouterStatus::Job::Update:
        return Text::JobUpdate;
    case RouterStatus::Job::Receive:
    case RouterStatus::Job::None:
        break;
    }
    return Text::JobReceive;
}

// The stage a job is in, where it says more than the job's own name.
std::optional<Text> stageText(RouterStatus::Job job, RouterStatus::Stage stage)
{
    switch (stage) {
    case RouterStatus::Stage::Check:
        return Text::Checking;
    case RouterStatus::Stage::Countdown:
        return Text::Restarting;
    case RouterStatus::Stage::Transfer:
        break;
    }
    if (job == RouterStatus::Job::Update)
        return Text::Programming;
    return std::nullopt;
}
} // namespace

JobBar::JobBar(QWidget* parent) : QWidget(parent), bar_(new QProgressBar(this)), cancel_(new QPushButton(this))
{
    bar_->setGeometry(0, 1, 300, 17);
    bar_->setRange(0, 100);
    bar_->setTextVisible(true);
    bar_->setAlignment(Qt::AlignCenter);
    cancel_->setGeometry(305, 0, 80, 19);
    cancel_->setObjectName(QStringLiteral("botonCancelar"));
    bar_->setObjectName(QStringLiteral("barraProgreso"));
    connect(cancel_, &QPushButton::clicked, this, &JobBar::cancelRequested);
    hide();
}

void JobBar::relabel(UiLanguage language)
{
    if (job_ != RouterStatus::Job::None)
        retext(language);
}

bool JobBar::follow(const RouterStatus& status, UiLanguage language)
{
    const bool started = job_ == RouterStatus::Job::None && status.job != RouterStatus::Job::None;
    job_ = status.job;
    stage_ = status.stage;
    if (job_ == RouterStatus::Job::None) {
        hide();
        return false;
    }
    // In whole percents, and a few times a second at most: each new value is
    // an event to a screen reader, and a flood of them makes it drop the
    // outcome that follows.
    const RouterStatus::Stage stage = stage_;
    const std::uint64_t total = std::max<std::uint32_t>(status.jobTotal, 1);
    const int percent = static_cast<int>(std::min<std::uint64_t>(status.jobDone, total) * 100 / total);
    if (started || stage != shownStage_ || !lastShown_.isValid() || lastShown_.elapsed() >= kShowEveryMs) {
        bar_->setValue(percent);
        lastShown_.start();
        shownStage_ = stage;
        retext(language);
    }
    show();
    return started;
}

void JobBar::retext(UiLanguage language)
{
    cancel_->setText(uiText(Text::Cancel, language));
    QString name = uiText(jobText(job_), language);
    if (const std::optional<Text> stage = stageText(job_, stage_))
        name += QStringLiteral(", ") + uiText(*stage, language);
    bar_->setAccessibleName(name);
    bar_->setFormat(name + QStringLiteral(": %p %"));
    // Heard when the focus waits on it: what it would stop.
    cancel_->setAccessibleName(cancel_->text() + QStringLiteral(": ") + name);
}

QString JobBar::label() const
{
    return bar_->accessibleName();
}
