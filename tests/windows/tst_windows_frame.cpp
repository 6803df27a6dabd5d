#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <windows.h>

#include "app_constants.h"
#include "capture_frame.h"
#include "support/pattern_window.h"
#include "support/test_support.h"
#include "windows/win32_test_support.h"

// The real frame on Qt's windows platform, under wine: its window styles, its answers to the
// window system's hit test, its store in the registry, a capture through the Windows grabber
// and its answers when the window system moves it to a monitor of another scale.
class TestWindowsFrame : public QObject
{
    Q_OBJECT

private slots:
    void taskbar_style_on_first_show();
    void taskbar_style_data();
    void taskbar_style();
    void hit_test_data();
    void hit_test();
    void settings_in_registry();
    void capture_is_pixel_exact_data();
    void capture_is_pixel_exact();
    void keys_during_a_capture_reach_no_window();
    void dpi_change_keeps_size();
    void caption_double_click_keeps_size();
};

namespace {

HWND handle_of(QWidget *widget)
{
    return reinterpret_cast<HWND>(widget->winId());
}

QRect window_rect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

bool show_frame(CaptureFrame *frame)
{
    frame->show();
    frame->raise();
    frame->activateWindow();
    return QTest::qWaitForWindowExposed(frame);
}

// What the window system sends one window while it is watched.
class SentMessages : public QAbstractNativeEventFilter
{
public:
    explicit SentMessages(HWND window) : _window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~SentMessages() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        const auto *msg = static_cast<const MSG *>(message);
        if (type != "windows_generic_MSG" || msg->hwnd != _window)
            return false;
        if (msg->message == WM_NCCALCSIZE)
            ++calc_size_messages;
        if (msg->message == WM_WINDOWPOSCHANGING)
            last_pos_flags = reinterpret_cast<const WINDOWPOS *>(msg->lParam)->flags;
        return false;
    }

    int calc_size_messages = 0;
    UINT last_pos_flags = 0; // of the last WM_WINDOWPOSCHANGING

private:
    HWND _window;
};

// Another window, which the desktop activates when the frame is hidden; it counts the keys it
// gets.
class KeyLog : public QWidget
{
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

} // namespace

void TestWindowsFrame::taskbar_style_on_first_show()
{
    IsolatedSettings store;
    CaptureFrame frame;
    QVERIFY(show_frame(&frame));
    const HWND window = handle_of(&frame);

    // The first show gave the frame its own taskbar button; the layered, topmost window stays so.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    QVERIFY(frame.taskbar_style_configured());
    QVERIFY(!(style & WS_EX_TOOLWINDOW));
    QVERIFY(style & WS_EX_APPWINDOW);
    QVERIFY(style & WS_EX_TOPMOST);
    QVERIFY(style & WS_EX_LAYERED);

    // Once configured, later shows leave the style alone.
    SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_TOOLWINDOW);
    frame.hide();
    QVERIFY(show_frame(&frame));
    QVERIFY(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
}

void TestWindowsFrame::taskbar_style_data()
{
    // The two bits the frame's extended style starts from.
    QTest::addColumn<bool>("tool_window");
    QTest::addColumn<bool>("app_window");
    QTest::newRow("from a tool window") << true << false;
    QTest::newRow("from a plain window") << false << false;
    QTest::newRow("already an app window") << false << true;
}

void TestWindowsFrame::taskbar_style()
{
    QFETCH(bool, tool_window);
    QFETCH(bool, app_window);
    IsolatedSettings store;
    CaptureFrame frame;
    QVERIFY(show_frame(&frame));
    const HWND window = handle_of(&frame);
    const LONG_PTR bits = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW;
    const LONG_PTR start = (GetWindowLongPtrW(window, GWL_EXSTYLE) & ~bits) |
                           (tool_window ? WS_EX_TOOLWINDOW : 0) |
                           (app_window ? WS_EX_APPWINDOW : 0);
    SetWindowLongPtrW(window, GWL_EXSTYLE, start);
    const QRect native_before = window_rect(window);
    const QRect geometry_before = frame.geometry();

    SentMessages sent(window);
    frame.reapply_windows_taskbar_style();
    QVERIFY(frame.taskbar_style_configured());
    // The tool-window bit off, the app-window bit on, every other bit as it was.
    QCOMPARE(GetWindowLongPtrW(window, GWL_EXSTYLE), (start & ~bits) | WS_EX_APPWINDOW);
    // The window system recomputes the frame with the new style (SWP_FRAMECHANGED), and
    // nothing moves, resizes, changes place in the z-order or takes the focus.
    QVERIFY(sent.calc_size_messages > 0);
    const UINT still = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    QCOMPARE(sent.last_pos_flags & still, still);
    QCOMPARE(window_rect(window), native_before);
    QCOMPARE(frame.geometry(), geometry_before);
    QCOMPARE(native_before.size(), QSize(frame.capture_width() + 6, frame.capture_height() + 6));
}

void TestWindowsFrame::hit_test_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("sign_extended");
    QTest::newRow("on the screen") << QPoint(200, 150) << false;
    // Left of and above the screen the coordinates are negative, as on a monitor there.
    QTest::newRow("left of and above the screen") << QPoint(-400, -250) << false;
    // With y negative the packed point's top bit is set: 64-bit Windows may sign-extend it.
    QTest::newRow("left of and above the screen, sign-extended") << QPoint(-400, -250) << true;
    QTest::newRow("left of the screen only") << QPoint(-300, 300) << false;
}

void TestWindowsFrame::hit_test()
{
    QFETCH(QPoint, position);
    QFETCH(bool, sign_extended);
    // Points in a 1006 x 606 window and the code each must answer.
    const struct
    {
        const char *name;
        QPoint point;
        int code;
    } points[] = {
        {"interior", {503, 303}, HTCAPTION},
        {"just inside the bands", {8, 8}, HTCAPTION},
        {"first interior pixel on the left", {8, 303}, HTCAPTION},
        {"3 px from the right, halfway", {1002, 303}, HTRIGHT},
        {"left edge", {0, 303}, HTLEFT},
        {"last pixel of the left band", {7, 303}, HTLEFT},
        {"top edge", {503, 0}, HTTOP},
        {"last pixel of the top band", {503, 7}, HTTOP},
        {"first pixel of the bottom band", {503, 598}, HTBOTTOM},
        {"bottom edge", {503, 605}, HTBOTTOM},
        {"top left", {2, 2}, HTTOPLEFT},
        {"top right", {1005, 0}, HTTOPRIGHT},
        {"bottom left", {0, 605}, HTBOTTOMLEFT},
        {"bottom right", {1000, 600}, HTBOTTOMRIGHT},
    };

    IsolatedSettings store;
    CaptureFrame frame;
    QVERIFY(show_frame(&frame));
    const HWND window = handle_of(&frame);
    frame.move(position);
    QTRY_COMPARE(window_rect(window).topLeft(), position);
    QCOMPARE(window_rect(window).size(), QSize(1006, 606));
    for (const auto &row : points) {
        const QPoint screen = position + row.point;
        const LRESULT answer =
            SendMessageW(window, WM_NCHITTEST, 0, screen_point_lparam(screen, sign_extended));
        QVERIFY2(answer == row.code, qPrintable(QStringLiteral("%1 at %2,%3: %4, not %5")
                                                    .arg(QLatin1String(row.name))
                                                    .arg(screen.x())
                                                    .arg(screen.y())
                                                    .arg(answer)
                                                    .arg(row.code)));
    }
}

void TestWindowsFrame::settings_in_registry()
{
    IsolatedSettings store;
    {
        CaptureFrame frame;
        QVERIFY(show_frame(&frame));
        frame.move(123, 145);
        frame.set_output_folder(QStringLiteral("C:/captures/here"));
        frame.set_capture_size(777, 333, QStringLiteral("custom"));
    }
    const QString key = QStringLiteral("Software\\%1\\%2")
                            .arg(QLatin1String(APP_ORGANIZATION), QLatin1String(APP_NAME));
    QCOMPARE(registry_value(key, QStringLiteral("width")), QVariant(777));
    QCOMPARE(registry_value(key, QStringLiteral("height")), QVariant(333));
    QCOMPARE(registry_value(key, QStringLiteral("x")), QVariant(123));
    QCOMPARE(registry_value(key, QStringLiteral("y")), QVariant(145));
    QCOMPARE(registry_value(key, QStringLiteral("sizeMode")), QVariant(QStringLiteral("custom")));
    QCOMPARE(registry_value(key, QStringLiteral("outputFolder")),
             QVariant(QStringLiteral("C:\\captures\\here")));

    {
        CaptureFrame again;
        QCOMPARE(QSize(again.capture_width(), again.capture_height()), QSize(777, 333));
        QCOMPARE(again.pos(), QPoint(123, 145));
        QCOMPARE(again.size_mode(), QStringLiteral("custom"));
        QCOMPARE(again.output_folder(), QStringLiteral("C:/captures/here"));
    }

    // Text written by another tool reads like the number it holds; garbage falls back.
    QVERIFY(set_registry_text(key, QStringLiteral("width"), QStringLiteral(" 640 ")));
    QVERIFY(set_registry_text(key, QStringLiteral("height"), QStringLiteral("tall")));
    CaptureFrame third;
    QCOMPARE(QSize(third.capture_width(), third.capture_height()), QSize(640, 600));
}

void TestWindowsFrame::capture_is_pixel_exact_data()
{
    QTest::addColumn<QRect>("capture"); // the box inside the border
    QTest::newRow("odd size, odd place") << QRect(101, 57, 333, 222);
    QTest::newRow("beyond the right and bottom edges") << QRect(1801, 1001, 250, 150);
}

void TestWindowsFrame::capture_is_pixel_exact()
{
    QFETCH(QRect, capture);
    IsolatedSettings store;
    QTemporaryDir output;
    QVERIFY(output.isValid());

    PatternWindow pattern(QRect(0, 0, 1920, 1080));
    QVERIFY(show_and_wait_painted(&pattern));
    CaptureFrame frame;
    frame.set_output_folder(output.path());
    frame.set_capture_size(capture.width(), capture.height(), QStringLiteral("custom"));
    frame.move(capture.topLeft() - QPoint(BORDER_WIDTH, BORDER_WIDTH));
    QVERIFY(show_frame(&frame));
    QTest::qWait(200);

    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    frame.capture();
    QVERIFY(finished.wait(20000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    const QStringList files = QDir(output.path()).entryList({QStringLiteral("*.png")});
    QCOMPARE(files.size(), 1);
    const QImage saved(QDir(output.path()).filePath(files.first()));
    const QString difference = first_difference(saved, pattern.expected(capture));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestWindowsFrame::keys_during_a_capture_reach_no_window()
{
    IsolatedSettings store;
    QTemporaryDir output;
    KeyLog log;
    log.setGeometry(1300, 600, 400, 300);
    log.show();
    log.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&log));
    press_key('A');
    QTRY_COMPARE(log.presses, 1);
    log.presses = 0;

    CaptureFrame frame;
    frame.set_output_folder(output.path());
    frame.set_capture_size(200, 150, QStringLiteral("custom"));
    frame.move(100, 100);
    QVERIFY(show_frame(&frame));
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    // Return as a user types it, and more keys while the windows are hidden.
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    press_key(VK_RETURN);
    QTRY_VERIFY(frame.capture_in_progress());
    QTimer::singleShot(60, &frame, [] {
        press_key(VK_RETURN);
        press_key('X');
    });
    QVERIFY(finished.wait(20000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QTRY_VERIFY(frame.isActiveWindow());
    QTest::qWait(300);
    QCOMPARE(log.presses, 0);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(QDir(output.path()).entryList({QStringLiteral("*.png")}).size(), 1);

    // The keys are the frame's again.
    const QPoint before = frame.pos();
    press_key(VK_RIGHT);
    QTRY_COMPARE(frame.pos(), before + QPoint(1, 0));
    QCOMPARE(log.presses, 0);
}

void TestWindowsFrame::dpi_change_keeps_size()
{
    IsolatedSettings store;
    CaptureFrame frame;
    QVERIFY(show_frame(&frame));
    frame.move(200, 150);
    const HWND window = handle_of(&frame);
    QTRY_COMPARE(window_rect(window).topLeft(), QPoint(200, 150));

    // The window system asks for the size at 192 dpi: the frame keeps its device pixels.
    SIZE size{2012, 1212};
    QCOMPARE(SendMessageW(window, WM_GETDPISCALEDSIZE, 192, reinterpret_cast<LPARAM>(&size)),
             LRESULT(TRUE));
    QCOMPARE(QSize(size.cx, size.cy), QSize(1006, 606));

    // Then it suggests a doubled rectangle at a new place: the place is taken, the size is not.
    RECT suggested{260, 190, 260 + 2012, 190 + 1212};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    QTRY_COMPARE(window_rect(window), QRect(260, 190, 1006, 606));
    QTRY_COMPARE(frame.geometry(), QRect(260, 190, 1006, 606));
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(1000, 600));
    QCOMPARE(frame.size_mode(), QStringLiteral("preset"));

    // And back to 96 dpi with a halved rectangle.
    RECT back{210, 160, 210 + 503, 160 + 303};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&back));
    QTRY_COMPARE(window_rect(window), QRect(210, 160, 1006, 606));
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(1000, 600));
    QCOMPARE(frame.size_mode(), QStringLiteral("preset"));
}

void TestWindowsFrame::caption_double_click_keeps_size()
{
    IsolatedSettings store;
    CaptureFrame frame;
    QVERIFY(show_frame(&frame));
    frame.move(200, 150);
    const HWND window = handle_of(&frame);
    QTRY_COMPARE(window_rect(window), QRect(200, 150, 1006, 606));
    // The window system maximizes on a caption double click only with this bit, which Qt
    // leaves out because the frame has a maximum size.
    QVERIFY(!(GetWindowLongPtrW(window, GWL_STYLE) & WS_MAXIMIZEBOX));

    // What the window system does with a double click where the hit test answered "caption"
    // (the frame's interior): the real input path runs in tst_windows_program.
    const QPoint inside(700, 450);
    QCOMPARE(SendMessageW(window, WM_NCHITTEST, 0, screen_point_lparam(inside)),
             LRESULT(HTCAPTION));
    SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION, screen_point_lparam(inside));
    QTest::qWait(300);
    QVERIFY(!IsZoomed(window));
    QCOMPARE(window_rect(window), QRect(200, 150, 1006, 606));
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(1000, 600));
    QCOMPARE(frame.size_mode(), QStringLiteral("preset"));
}

QTEST_MAIN(TestWindowsFrame)
#include "tst_windows_frame.moc"
