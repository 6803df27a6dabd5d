#pragma once

#include <QComboBox>

// The bar's list of sizes. Its drop-down is a window of its own that no ancestor's sheet
// reaches: it takes the bar's sheet each time it opens, so that its edges have the list's
// colours, and its rows get a delegate that follows the sheet (the rows some styles draw like a
// menu's ignore its selection colours). Made at start, the drop-down would hold the bar's first
// show back. The arrow is the style's bare one, drawn by the list itself: the style's button
// around it cast a shadow across the list's border and corners, so the sheet takes it away.
class SizeList : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
