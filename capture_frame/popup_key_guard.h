#pragma once

#include <QObject>

// While a popup (the size list's drop-down, an entry's context menu) has the keyboard, every key
// is the popup's: the application-wide shortcuts stand back, so Return picks the item without
// saving and Escape closes the popup without quitting. They are back once the popup closes.
// Tool tips are no popups and change nothing. Installed on the application object.
class PopupKeyGuard : public QObject
{
    Q_OBJECT

public:
    explicit PopupKeyGuard(QObject *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
