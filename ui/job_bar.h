#pragma once
#include "core/router_status.h"
#include "text/messages.h"

#include <QElapsedTimer>
#include <QWidget>

class QProgressBar;
class QPushButton;

// The running job's progress and its Cancelar button, on a line of their own
// under the log: shown only while a job runs on the router, hidden otherwise.
class JobBar : public QWidget {
    Q_OBJECT
public:
    explicit JobBar(QWidget* parent);

    // Follows the published status; true when a job has just started.
    bool follow(const RouterStatus& status, UiLanguage language);
    // The running job's words in another language.
    void relabel(UiLanguage language);
    // What the bar says of the running job, as a screen reader hears it.
    QString label() const;

    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }

signals:
    void cancelRequested();

private:
    void retext(UiLanguage language);

    QProgressBar* bar_;
    QPushButton* cancel_;
    RouterStatus::Job job_ = RouterStatus::Job::None;
    RouterStatus::Stage stage_ = RouterStatus::Stage::Transfer;
    static constexpr qint64 kShowEveryMs = 250;
    QElapsedTimer lastShown_;
    RouterStatus::Stage shownStage_ = RouterStatus::Stage::Transfer;
};
