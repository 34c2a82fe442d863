/*
 * Implements the dialogs with Qt's standard file, colour and message boxes. Each picker gives an
 * empty optional when cancelled, read from an empty file name or an invalid colour. askYesNo is
 * askYesNoThen with a change that does nothing, so both ask through the same box.
 */
#include "ui/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
// Turns "Shown name|*.pattern" into Qt's form, so "Archivos Hex|*.hex" becomes "Archivos Hex
// (*.hex)"; a filter with no bar, the empty one included, passes unchanged.
QString qtFilter(const QString& filter)
{
    const int bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    return filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + QLatin1Char(')');
}
} // namespace

std::optional<QString> QtDialogs::openFile(QWidget* parent, const QString& filter, const QString& folder)
{
    const QString name = QFileDialog::getOpenFileName(parent, QString(), folder, qtFilter(filter));
    // Qt returns an empty name when the dialog is cancelled.
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const QString& folder)
{
    const QString name = QFileDialog::getSaveFileName(parent, QString(), folder);
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

std::optional<QColor> QtDialogs::pickColor(QWidget* parent, const QColor& initial)
{
    const QColor color = QColorDialog::getColor(initial, parent);
    // Qt returns an invalid colour when the picker is cancelled.
    if (!color.isValid())
        return std::nullopt;
    return color;
}

bool QtDialogs::askYesNo(QWidget* parent, const QString& title, const QString& text, DefaultAnswer answer)
{
    return askYesNoThen(parent, title, text, answer, [] {});
}

bool QtDialogs::askYesNoThen(QWidget* parent, const QString& title, const QString& text, DefaultAnswer answer,
                             const std::function<void()>& change)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(answer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
    // Escape, or closing the box, answers No whatever the default is.
    box.setEscapeButton(QMessageBox::No);
    // The box is hidden, and the desktop gives the window its focus back through
    // the event loop, which may run once more before exec() returns: the change
    // is made here, before the loop runs again.
    bool yes = false;
    // The reference capture is sound because exec() blocks until the box has finished.
    QObject::connect(&box, &QDialog::finished, [&](int result) {
        yes = result == QMessageBox::Yes;
        if (yes)
            change();
    });
    box.exec();
    return yes;
}

void QtDialogs::showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QString(), text);
}
