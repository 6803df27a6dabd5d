// Runs under Xvfb with a scale factor announced the way desktops do (Xft.dpi or Qt's scaling
// variables; quendrix_add_scaling_test in tests/CMakeLists.txt). Qt works in device
// pixels then, but the bar's texts grow with the desktop's fonts: nothing may be clipped.
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "capture_frame.h"
#include "control_panel.h"
#include "support/scaled_start.h"
#include "support/test_support.h"

class TestBarScaling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void bar_texts_are_not_clipped();
    void labels_follow_the_font_size();

private:
    IsolatedSettings _settings;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestBarScaling::initTestCase()
{
    // Without an announced scale this run would prove nothing.
    QVERIFY2(!announced_scaling().isEmpty(), "no scale factor announced for this run");
}

// Every widget shown: the custom-size row and a message.
void TestBarScaling::init()
{
    _frame = std::make_unique<CaptureFrame>();
    _frame->set_capture_size(1000, 600, QStringLiteral("custom"));
    _frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(_frame->panel()));
    _frame->panel()->show_notification(QStringLiteral("保存しました: 20261218_105430_001.png"));
}

void TestBarScaling::cleanup()
{
    _frame.reset();
}

void TestBarScaling::bar_texts_are_not_clipped()
{
    ControlPanel *panel = _frame->panel();

    for (QPushButton *button : panel->findChildren<QPushButton *>())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    for (QLabel *label : panel->findChildren<QLabel *>())
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    QVERIFY(panel->size_combo->width() >= panel->size_combo->sizeHint().width());

    // A five-digit size fits without scrolling: the cursor at its end sits exactly one text
    // width right of the cursor at its start.
    for (QLineEdit *edit : {panel->width_edit, panel->height_edit}) {
        edit->setText(QStringLiteral("16384"));
        edit->setCursorPosition(0);
        const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        edit->setCursorPosition(5);
        const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        QCOMPARE(end - start, edit->fontMetrics().horizontalAdvance(QStringLiteral("16384")));
    }
}

void TestBarScaling::labels_follow_the_font_size()
{
    ControlPanel *panel = _frame->panel();

    // 11 pixels at 96 dpi, grown by the factor that the buttons' and entries' text grows by.
    const double factor = panel->logicalDpiY() / 96.0;
    const QFont button_font = panel->swap_button->font();
    QCOMPARE(QFontInfo(button_font).pixelSize(),
             qRound(button_font.pointSizeF() * 96 / 72 * factor));
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 3);
    for (QLabel *label : labels) {
        const int pixels = QFontInfo(label->font()).pixelSize();
        QVERIFY2(qAbs(pixels - 11 * factor) <= 0.5, qPrintable(QStringLiteral("%1: %2 px at %3 dpi")
                                                                   .arg(label->text())
                                                                   .arg(pixels)
                                                                   .arg(panel->logicalDpiY())));
    }
}

int main(int argc, char *argv[])
{
    start_scaled_run();
    QApplication app(argc, argv);
    TestBarScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bar_scaling.moc"
