// Where a capture can't know what lies inside the border, the program still works as a frame
// and a capture fails in words naming the platform: on Qt's offscreen platform nothing can read
// the screen, and a native Wayland client never learns where its window is (this program runs
// a second time as one, in the Wayland tests' session).
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "capture_frame.h"
#include "control_panel.h"
#include "support/test_support.h"

class TestNoGrabber : public QObject
{
    Q_OBJECT

private slots:
    void capture_fails_clearly_data();
    void capture_fails_clearly();

private:
    IsolatedSettings _settings;
};

void TestNoGrabber::capture_fails_clearly_data()
{
    QTest::addColumn<bool>("to_clipboard");
    QTest::newRow("save") << false;
    QTest::newRow("copy") << true;
}

void TestNoGrabber::capture_fails_clearly()
{
    QFETCH(bool, to_clipboard);
    const QString platform = QGuiApplication::platformName();
    QVERIFY2(platform == QLatin1String("offscreen") || platform == QLatin1String("wayland"),
             qPrintable(platform));
    QTemporaryDir output;
    CaptureFrame frame;
    frame.set_output_folder(QDir(output.path()).filePath(QStringLiteral("shots")));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    if (to_clipboard) {
        frame.activateWindow();
        frame.setFocus();
        QTest::keyClick(&frame, Qt::Key_C, Qt::ControlModifier);
    } else {
        frame.capture();
    }
    QVERIFY(finished.count() == 1 || finished.wait(3000));

    QCOMPARE(finished.at(0).at(0).toBool(), false);
    const QString message = finished.at(0).at(1).toString();
    const QString prefix = to_clipboard ? QStringLiteral("コピーできませんでした: ")
                                        : QStringLiteral("保存できませんでした: ");
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("（%1）").arg(platform)), qPrintable(message));
    QCOMPARE(frame.panel()->notification->toolTip(), message);
    QCOMPARE(frame.panel()->notification->property("error").toBool(), true);
    QVERIFY(frame.isVisible());
    QVERIFY(frame.panel()->isVisible());
    QVERIFY(!frame.capture_in_progress());
    // Nothing is written, not even a partial or empty file.
    const QDir shots(frame.output_folder());
    QCOMPARE(shots.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestNoGrabber)
#include "tst_no_grabber.moc"
