/*
 * Restyles the drop-down just before the base class opens it, and paints the arrow over the
 * finished combo box.
 */
#include "size_list.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

void SizeList::showPopup()
{
    // The list owns the delegate; later openings find it in place and make no second one.
    if (!qobject_cast<QStyledItemDelegate *>(itemDelegate()))
        setItemDelegate(new QStyledItemDelegate(this));
    QWidget *popup = view()->window();
    const QString sheet = window()->styleSheet();
    // An unchanged sheet is not set again, which would restyle the popup for nothing.
    if (popup != window() && popup->styleSheet() != sheet)
        popup->setStyleSheet(sheet);
    QComboBox::showPopup();
}

void SizeList::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
}
