#pragma once
#include <QWidget>

// Says each new line of the log to a screen reader without taking the focus.
// Screen readers do not read text added to a box that has no focus. From Qt
// 6.8 the notice announces each line; before it Qt has no announcement, and
// what readers do speak is a notification object as it becomes showing, so
// the notice is that object: it takes no room, paints nothing, and shows
// itself again for every line.
class LogNotice : public QWidget {
    Q_OBJECT
public:
    explicit LogNotice(QWidget* parent);

    void say(const QString& line);
    QString lastLine() const { return line_; }

private:
    QString line_;
};
