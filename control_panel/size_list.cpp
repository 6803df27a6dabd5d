#include "size_list.h"

#include <QAbstractItemView>

void SizeList::showPopup()
{
    QWidget *popup = view()->window();
    const QString sheet = window()->styleSheet();
    if (popup != window() && popup->styleSheet() != sheet)
        popup->setStyleSheet(sheet);
    QComboBox::showPopup();
}
