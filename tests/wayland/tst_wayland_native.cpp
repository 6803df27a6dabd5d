// The program as a native Wayland client (QT_QPA_PLATFORM=wayland, as without XWayland): the
// compositor never tells a client where its window is, so a capture can't know what lies
// inside the border. It fails in words, the windows stay usable, and no file is written.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "capture_frame/capture_frame.h"
#include "control_panel/control_panel.h"
#include "platform/platform_choice.h"
#include "support/test_support.h"

class TestWaylandNative : public QObject
{
    Q_OBJECT

private slots:
    void capture_fails_in_words_data();
    void capture_fails_in_words();

private:
    IsolatedSettings _isolated;
};

void TestWaylandNative::capture_fails_in_words_data()
{
    // Both rows expect the same failure but reach it by different routes: "save" calls capture()
    // directly, "copy" presses Ctrl+C on the frame.
    QTest::addColumn<bool>("to_clipboard");
    QTest::newRow("save") << false;
    QTest::newRow("copy") << true;
}

void TestWaylandNative::capture_fails_in_words()
{
    QFETCH(bool, to_clipboard);
    // A precondition: on another platform plugin the rest would test a different situation.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    QCOMPARE(preferred_grabber(QGuiApplication::platformName(),
                               QProcessEnvironment::systemEnvironment()),
             GrabberKind::Portal);
    QTemporaryDir out;
    CaptureFrame frame;
    // Only the parent exists. The subfolder is named but not created, so the last check can tell
    // that a failed capture doesn't even make its folder.
    frame.output_folder = QDir(out.path()).filePath(QStringLiteral("shots"));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // Set up before the capture is triggered, since a signal emitted within that call would
    // otherwise be missed.
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    if (to_clipboard) {
        frame.activateWindow();
        frame.setFocus();
        QTest::keyClick(&frame, Qt::Key_C, Qt::ControlModifier);
    } else {
        frame.capture();
    }
    // The count comes first because wait() looks only for a new emission: if the signal has
    // already come, waiting would time out.
    QVERIFY(finished.count() == 1 || finished.wait(5000));
    // The signal's first argument is the success flag, its second the message for the user.
    const QString message = finished.at(0).at(1).toString();
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    // The prefix names the action that failed, so the two routes must word their messages
    // differently; the reason after it is the same.
    const QString prefix = to_clipboard ? QStringLiteral("コピーできませんでした: ")
                                        : QStringLiteral("保存できませんでした: ");
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QVERIFY2(
        message.contains(QStringLiteral("この環境（wayland）では枠の画面上の位置が分からない")),
        qPrintable(message));
    // The panel must show exactly the text that the signal carried, marked as an error.
    QCOMPARE(frame.panel->notification->text(), message);
    QCOMPARE(frame.panel->notification->property("error").toBool(), true);
    QVERIFY(frame.isVisible() && frame.panel->isVisible());
    // The capture must be over by the time its signal is seen, on the failure path too.
    QVERIFY(!frame.capture_in_progress);
    QVERIFY(!QDir(frame.output_folder).exists());
}

QTEST_MAIN(TestWaylandNative)
#include "tst_wayland_native.moc"
