/*
 * Three proxy styles each change one detail of the platform look and pass every other request on
 * to QProxyStyle: a 50-pixel small-icon size, menu-bar underlines only while the bar is in use,
 * and a framed look for keyboard-focused buttons.
 */
#include "ui/window_styles.h"

#include <QMenuBar>
#include <QPainter>
#include <QStyleOption>

int FlagMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_SmallIconSize)
        return 50;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int MenuBarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returned) const
{
    if (hint == SH_UnderlineShortcut) {
        const auto* bar = qobject_cast<const QMenuBar*>(widget);
        // Any widget that is not a menu bar, or none, gets 0: no underlines.
        return bar && (bar->hasFocus() || bar->activeAction());
    }
    if (hint == SH_MenuBar_AltKeyNavigation)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

void ButtonFocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // Both bits are required, so a button focused by a click keeps its plain look.
    const State keyboardFocus = State_HasFocus | State_KeyboardFocusChange;
    if (element != CE_PushButton || (option->state & keyboardFocus) != keyboardFocus)
        return;
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    // The -1 keeps the 1-pixel black line inside the button's rect; the yellow 2-pixel line sits
    // two pixels further in.
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->setPen(QPen(QColor(0xFF, 0xD8, 0x00), 2));
    painter->drawRect(option->rect.adjusted(2, 2, -2, -2));
    painter->restore();
}
