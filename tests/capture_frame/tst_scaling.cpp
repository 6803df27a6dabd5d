// Runs under Xvfb with a scale factor announced the way desktops do (Xft.dpi or Qt's scaling
// variables; see tests/capture_frame/CMakeLists.txt). The program must still work in exact device
// pixels.
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include "capture_frame.h"
#include "control_panel.h"
#include "startup.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

QByteArray announced_scaling;

QSize x_window_size(WId window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11->connection();
    xcb_get_geometry_reply_t *reply = xcb_get_geometry_reply(
        connection, xcb_get_geometry(connection, xcb_window_t(window)), nullptr);
    if (!reply)
        return QSize();
    const QSize size(reply->width, reply->height);
    free(reply);
    return size;
}

} // namespace

class TestScaling : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolkit_works_in_device_pixels();
    void capture_is_exact_data();
    void capture_is_exact();
    void bar_texts_are_not_clipped();
    void labels_follow_the_font_size();

private:
    IsolatedSettings _settings;
};

void TestScaling::initTestCase()
{
    // Without an announced scale this run would prove nothing.
    QVERIFY2(!announced_scaling.isEmpty(), "no scale factor announced for this run");
    qInfo("announced: %s", announced_scaling.constData());
}

void TestScaling::toolkit_works_in_device_pixels()
{
    for (const QScreen *screen : QGuiApplication::screens())
        QCOMPARE(screen->devicePixelRatio(), 1.0);

    CaptureFrame frame;
    frame.set_capture_size(999, 333, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCOMPARE(frame.devicePixelRatio(), 1.0);
    // Asked of the X server, not of the toolkit: the window is 999 + 6 by 333 + 6 device pixels.
    QCOMPARE(x_window_size(frame.winId()), QSize(1005, 339));
}

void TestScaling::capture_is_exact_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("mode");
    QTest::newRow("preset 1280x720") << QSize(1280, 720) << QStringLiteral("preset");
    QTest::newRow("odd 999x333") << QSize(999, 333) << QStringLiteral("custom");
}

void TestScaling::capture_is_exact()
{
    QFETCH(QSize, size);
    QFETCH(QString, mode);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    PatternWindow pattern(screen);
    QVERIFY(show_and_wait_painted(&pattern));

    QTemporaryDir output;
    CaptureFrame frame;
    frame.set_output_folder(output.path());
    frame.set_capture_size(size.width(), size.height(), mode);
    frame.move(37, 121);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTest::qWait(100);

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    const QRect inside(frame.pos() + QPoint(3, 3), size);
    frame.capture();
    QVERIFY(finished.wait(5000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

    const QStringList files = QDir(output.path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(files.size(), 1);
    QImage saved(QDir(output.path()).filePath(files.first()));
    QCOMPARE(saved.size(), size);
    const QString difference = first_difference(saved, pattern.expected(inside));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestScaling::bar_texts_are_not_clipped()
{
    CaptureFrame frame;
    frame.set_capture_size(1000, 600, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));
    ControlPanel *panel = frame.panel();
    panel->show_notification(QStringLiteral("保存しました: 20261218_105430_001.png"));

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

void TestScaling::labels_follow_the_font_size()
{
    CaptureFrame frame;
    frame.set_capture_size(1000, 600, QStringLiteral("custom"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));
    ControlPanel *panel = frame.panel();
    panel->show_notification(QStringLiteral("保存しました: 20261218_105430_001.png"));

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
    announced_scaling = qgetenv("QT_SCREEN_SCALE_FACTORS") + qgetenv("QT_SCALE_FACTOR") +
                        qgetenv("QUENDRIX_TEST_XFT_DPI");
    // The same start-up step the program takes before its application object exists.
    disable_toolkit_scaling();
    QApplication app(argc, argv);
    TestScaling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaling.moc"
