#pragma once

#include <QFrame>

class CaptureFrame;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The floating tool window with the size selection, the action buttons and the notifications.
// It holds no state beyond its widgets: values come in through update_values, changes go out
// through the frame's operations.
class ControlPanel : public QFrame
{
    Q_OBJECT

public:
    explicit ControlPanel(CaptureFrame *owner);

    void update_values(int width, int height, const QString &folder, const QString &mode);
    void show_notification(const QString &text, bool error = false);
    // Shortens the message shown so that the bar fits available_width pixels; the tool tip
    // keeps it whole. Called by the frame's placement with its screen's usable width.
    void fit_notification(int available_width);

    CaptureFrame *owner;
    QComboBox *size_combo = nullptr;
    QLineEdit *width_edit = nullptr;
    QLineEdit *height_edit = nullptr;
    QPushButton *swap_button = nullptr;
    QWidget *custom_widget = nullptr;
    QPushButton *folder_button = nullptr;
    QLabel *notification = nullptr;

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
