#include "popup_key_guard.h"

#include <QApplication>
#include <QEvent>

PopupKeyGuard::PopupKeyGuard(QObject *parent) : QObject(parent) {}

bool PopupKeyGuard::eventFilter(QObject *watched, QEvent *event)
{
    // An accepted override makes Qt deliver the key as a key press, to the popup,
    // instead of firing a shortcut. The popup's own handling still sees the override after us.
    if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget())
        event->accept();
    return QObject::eventFilter(watched, event);
}
