#include "control_panel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>

#include "app_constants.h"
#include "bar_shape.h"
#include "messages.h"
#include "notification_text.h"
#include "setting_keys.h"
#include "size_list.h"

namespace {

const char *const CUSTOM_ITEM_TEXT = "任意サイズ";

QString preset_text(int width, int height)
{
    return QString::number(width) + QStringLiteral(" × ") + QString::number(height);
}

} // namespace

ControlPanel::ControlPanel(QWidget *parent) : QFrame(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("controlPanel"));
    setWindowTitle(QStringLiteral("Quendrix 操作バー"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    setAttribute(Qt::WA_StyledBackground);
    // The sheet paints the rounded background; outside it the desktop shows through, where a
    // compositor blends, and the mask of resizeEvent cuts the corners away where none does.
    setAttribute(Qt::WA_TranslucentBackground);

    size_combo = new SizeList(this);
    for (const auto &[width, height] : PRESETS)
        size_combo->addItem(preset_text(width, height), QSize(width, height));
    size_combo->addItem(QString::fromUtf8(CUSTOM_ITEM_TEXT));
    size_combo->setMinimumWidth(138);
    size_combo->setToolTip(QStringLiteral("キャプチャサイズを選択"));

    auto *validator = new QIntValidator(MIN_CAPTURE_SIZE, MAX_CAPTURE_SIZE, this);
    width_edit = new QLineEdit(this);
    width_edit->setFixedWidth(54);
    width_edit->setValidator(validator);
    height_edit = new QLineEdit(this);
    height_edit->setFixedWidth(54);
    height_edit->setValidator(validator);

    auto *apply_button = new QPushButton(QStringLiteral("適用"), this);
    connect(apply_button, &QPushButton::clicked, this, &ControlPanel::apply_custom_size);

    swap_button = new QPushButton(QStringLiteral("↔"), this);
    swap_button->setFixedWidth(34);
    swap_button->setToolTip(QStringLiteral("幅と高さを入れ替える"));
    connect(swap_button, &QPushButton::clicked, this, &ControlPanel::swap_requested);

    custom_widget = new QWidget(this);
    auto *custom_row = new QHBoxLayout(custom_widget);
    custom_row->setContentsMargins(0, 0, 0, 0);
    custom_row->setSpacing(4);
    custom_row->addWidget(new QLabel(QStringLiteral("横"), custom_widget));
    custom_row->addWidget(width_edit);
    custom_row->addWidget(new QLabel(QStringLiteral("× 縦"), custom_widget));
    custom_row->addWidget(height_edit);
    custom_row->addWidget(apply_button);

    auto *save_button = new QPushButton(QStringLiteral("保存"), this);
    save_button->setObjectName(QStringLiteral("saveButton"));
    save_button->setToolTip(QStringLiteral("キャプチャを保存（Enter）"));
    connect(save_button, &QPushButton::clicked, this, &ControlPanel::capture_requested);

    folder_button = new QPushButton(QStringLiteral("保存先変更"), this);
    connect(folder_button, &QPushButton::clicked, this, &ControlPanel::folder_requested);

    auto *exit_button = new QPushButton(QStringLiteral("終了"), this);
    exit_button->setToolTip(QStringLiteral("終了（Esc）"));
    connect(exit_button, &QPushButton::clicked, qApp, &QApplication::quit);

    notification = new QLabel(this);
    notification->setObjectName(QStringLiteral("notification"));
    notification->hide();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(7, 6, 7, 6);
    row->setSpacing(5);
    row->addWidget(size_combo);
    row->addWidget(custom_widget);
    row->addWidget(swap_button);
    row->addWidget(save_button);
    row->addWidget(folder_button);
    row->addWidget(exit_button);
    row->addWidget(notification);

    // Connected last, so that filling the list above does not resize the frame.
    connect(size_combo, &QComboBox::currentIndexChanged, this,
            &ControlPanel::on_size_selection_changed);
}

void ControlPanel::changeEvent(QEvent *event)
{
    // The frame's sheet reaches the bar while its widgets are still being made.
    if (!notification) {
        QFrame::changeEvent(event);
        return;
    }
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        _fit_fixed_widths();
    QFrame::changeEvent(event);
}

void ControlPanel::showEvent(QShowEvent *event)
{
    _fit_fixed_widths();
    QFrame::showEvent(event);
}

void ControlPanel::closeEvent(QCloseEvent *event)
{
    // A close request from the window system (its close key, a taskbar, a pager) would leave
    // the frame without controls: it closes the program instead, as one to the frame does. The
    // frame's own close, which closes the bar, is no such request.
    if (event->spontaneous()) {
        event->ignore();
        emit close_requested();
        return;
    }
    QFrame::closeEvent(event);
}

void ControlPanel::paintEvent(QPaintEvent *event)
{
    // A translucent window gets no background from Qt: the sheet's is drawn here.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    painter.end();
    QFrame::paintEvent(event);
}

void ControlPanel::resizeEvent(QResizeEvent *event)
{
    setMask(rounded_region(size(), BAR_CORNER_RADIUS));
    QFrame::resizeEvent(event);
}

void ControlPanel::_fit_fixed_widths()
{
    // The fixed widths suit the usual font size. A larger font (a high Xft.dpi, a desktop's
    // text scaling) would clip "↔" and five-digit sizes, so the widths grow with the text.
    swap_button->ensurePolished();
    swap_button->setFixedWidth(std::max(34, swap_button->sizeHint().width()));
    for (QLineEdit *edit : {width_edit, height_edit}) {
        edit->ensurePolished();
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        // The line edit keeps 2 pixels of margin on each side and 1 for the cursor.
        const QSize text(edit->fontMetrics().horizontalAdvance(QString::number(MAX_CAPTURE_SIZE)) +
                             5,
                         edit->fontMetrics().height());
        const int needed =
            edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width();
        edit->setFixedWidth(std::max(54, needed));
    }
}

void ControlPanel::on_size_selection_changed(int index)
{
    const QVariant data = size_combo->itemData(index);
    const bool custom = !data.isValid();
    custom_widget->setVisible(custom);
    if (custom) {
        emit custom_item_chosen();
    } else {
        const QSize size = data.toSize();
        emit size_chosen(size.width(), size.height(), SIZE_MODE_PRESET);
    }
    take_preferred_size();
    emit placement_needed();
}

bool ControlPanel::_read_entry(const QLineEdit *edit, int *value) const
{
    QString text = edit->text();
    int pos = 0;
    if (edit->validator()->validate(text, pos) != QValidator::Acceptable)
        return false;
    // The validator may accept the locale's digit-group separators; only plain decimal counts.
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok && *value >= MIN_CAPTURE_SIZE && *value <= MAX_CAPTURE_SIZE;
}

void ControlPanel::apply_custom_size()
{
    int width = 0;
    int height = 0;
    if (!_read_entry(width_edit, &width) || !_read_entry(height_edit, &height)) {
        show_notification(messages::size_out_of_range(), true);
        return;
    }
    emit size_chosen(width, height, SIZE_MODE_CUSTOM);
}

void ControlPanel::update_values(int width, int height, const QString &folder, const QString &mode)
{
    width_edit->setText(QString::number(width));
    height_edit->setText(QString::number(height));

    int preset_index = -1;
    if (mode == SIZE_MODE_PRESET) {
        for (int i = 0; i < int(PRESETS.size()); ++i) {
            const QVariant data = size_combo->itemData(i);
            if (data.isValid() && data.toSize() == QSize(width, height)) {
                preset_index = i;
                break;
            }
        }
    }
    const int custom_index = size_combo->count() - 1;
    const int target = preset_index >= 0 ? preset_index : custom_index;

    {
        // Showing a value is no choice of the user's.
        const QSignalBlocker blocker(size_combo);
        size_combo->setCurrentIndex(target);
    }

    custom_widget->setVisible(target == custom_index);
    folder_button->setToolTip(QStringLiteral("保存先を変更\n現在: ") +
                              QDir::toNativeSeparators(folder));
    take_preferred_size();
}

void ControlPanel::show_notification(const QString &text, bool error)
{
    notification->setProperty("error", error);
    notification->style()->unpolish(notification);
    notification->style()->polish(notification);
    // The tool tip keeps the whole message, the label what fits.
    notification->setText(text);
    notification->setToolTip(text);
    notification->show();
    take_preferred_size();
    // The placement fits the message to the screen's width.
    emit placement_needed();
    // Earlier messages' timers stay: the first one to fire hides whatever is shown then.
    QTimer::singleShot(NOTIFICATION_MS, this, &ControlPanel::_hide_notification);
}

void ControlPanel::fit_notification(int available_width)
{
    const QString message = notification->toolTip();
    if (notification->isHidden() || message.isEmpty())
        return;
    // The row's width is the others' plus the message's: what the message may take is known.
    int room = available_width - (sizeHint().width() - notification->sizeHint().width());
    const auto show = [this, &message, &room] {
        const QString fitted = fit_message(message, notification->fontMetrics(), room);
        if (fitted != notification->text())
            notification->setText(fitted);
    };
    show();
    // The label measures its text its own way, a pixel or two apart from the font's advance.
    for (int attempt = 0; attempt < 3 && sizeHint().width() > available_width; ++attempt) {
        room -= sizeHint().width() - available_width;
        show();
    }
}

void ControlPanel::take_preferred_size()
{
    // Not adjustSize: that holds a window to two thirds of its screen, and a wide message would
    // then take its room from the size list. The message is fitted to the screen beforehand.
    ensurePolished();
    const QSize preferred = sizeHint();
    if (layout())
        layout()->activate();
    resize(preferred);
}

void ControlPanel::_hide_notification()
{
    notification->setToolTip(QString());
    notification->clear();
    notification->hide();
    take_preferred_size();
    emit placement_needed();
}
