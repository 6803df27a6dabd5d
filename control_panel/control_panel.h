#pragma once

#include <QFrame>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The floating tool window with the size selection, the action buttons and the notifications.
// It holds no state beyond its widgets: values come in through update_values, and what the user
// asks for goes out as signals, which the frame connects to its operations.
class ControlPanel : public QFrame
{
    Q_OBJECT

public:
    // A tool window of parent's (the frame's): above it, without a taskbar button of its own.
    explicit ControlPanel(QWidget *parent = nullptr);

    void update_values(int width, int height, const QString &folder, const QString &mode);
    void show_notification(const QString &text, bool error = false);
    // Shortens the message shown so that the bar fits available_width pixels; the tool tip
    // keeps it whole. Called by the frame's placement with its screen's usable width.
    void fit_notification(int available_width);
    // The bar's preferred size, whatever the screen's: its placement keeps it on the screen.
    void take_preferred_size();

    QComboBox *size_combo = nullptr;
    QLineEdit *width_edit = nullptr;
    QLineEdit *height_edit = nullptr;
    QPushButton *swap_button = nullptr;
    QWidget *custom_widget = nullptr;
    QPushButton *folder_button = nullptr;
    QLabel *notification = nullptr;

signals:
    // A size from the presets (mode "preset") or typed into the custom entry ("custom").
    void size_chosen(int width, int height, const QString &mode);
    // The custom item was picked: the size stays as it is, the mode becomes "custom".
    void custom_item_chosen();
    void swap_requested();
    void capture_requested();
    void folder_requested();
    // The bar's size changed: it wants to be placed beside the frame again.
    void placement_needed();
    // The window system asked the bar to close: the program closes as for the frame.
    void close_requested();

public slots:
    void on_size_selection_changed(int index);
    void apply_custom_size();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void _hide_notification();

private:
    void _fit_fixed_widths();
    bool _read_entry(const QLineEdit *edit, int *value) const;
};
