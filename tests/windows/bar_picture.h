#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

// The texts on a picture of the control bar as the screen shows it, found by the colours of
// its style sheet: the size list's and each button's one-pixel border on the bar's middle row,
// and the bright text inside them.
struct BarText
{
    QString what; // "size list" or "button at x"
    QRect border; // the widget's border, in the picture's pixels
    QRect ink;    // the text's bright pixels
};

struct BarTexts
{
    QList<BarText> texts; // the size list, then the buttons from left to right
    QString problem;      // what was not found, or empty
};

BarTexts find_bar_texts(const QImage &bar);

// Where a text comes closer to its widget's border than the sheet's padding (7 pixels at the
// sides, 4 above and below, one less for the glyphs' soft edges) lets a text that fits: the
// text is wider or taller than its widget and cut. Empty when it fits.
QString text_cut(const BarText &text);

// Where one widget's text differs between two pictures of the bar (before and while a message
// shows): a widget squeezed below its text's width cuts pixels off. Empty when they are equal.
QString changed_text(const QImage &first, const BarText &in_first, const QImage &second,
                     const BarText &in_second);

// As text_cut, for the notification right of the buttons, against the bar's own border and
// its margin of 7 pixels at the right; also when there is no message.
QString message_fault(const QImage &bar);
