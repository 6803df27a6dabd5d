#pragma once

#include <QComboBox>

// The bar's list of sizes. Its drop-down is a window of its own that no ancestor's sheet
// reaches: it takes the bar's sheet each time it opens, so that its edges have the list's
// colours. Made at start, the drop-down would hold the bar's first show back.
class SizeList : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

    void showPopup() override;
};
