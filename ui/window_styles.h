#pragma once
#include <QProxyStyle>

// How the window's own controls differ from the platform's look. A widget's
// setStyle does not take ownership: whoever sets one parents it.

// Menu entries carry their flag pictures at full size.
class FlagMenuStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
};

// The menu bar underlines its mnemonics only while it is in use (Alt, F10 or a
// menu open), as on Windows, so the bar looks the same until the keyboard asks
// for it; Alt alone takes the keyboard to the bar.
class MenuBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override;
};

// A button with the keyboard's focus wears the same frame as a grid's current
// cell: black at its edge and yellow inside, plain on any face. As on Windows,
// it shows once the keyboard has moved the focus, not for a click.
class ButtonFocusStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
