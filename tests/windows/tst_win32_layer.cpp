#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

#include <windows.h>

#include "support/pattern_window.h"
#include "support/test_support.h"
#include "win32_layer.h"
#include "windows/win32_test_support.h"

// What the frame's own tests leave to the layer: its refusals (no window, another message, an
// empty box), the client origin of windows moved behind Qt's back, and the screen copy
// itself, before the grabber blackens what lies off the screens.
class TestWin32Layer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void taskbar_style_needs_a_window();
    void messages_are_read_by_their_own_call_data();
    void messages_are_read_by_their_own_call();
    void client_origin_follows_the_window_data();
    void client_origin_follows_the_window();
    void grab_screen_data();
    void grab_screen();
    void grab_refuses_an_empty_box_data();
    void grab_refuses_an_empty_box();

private:
    bool _desktop_shows_pattern();

    std::unique_ptr<PatternWindow> _pattern;
};

namespace {

constexpr std::uint32_t GUARD = 0x5a5a5a5au;
constexpr std::size_t GUARD_COUNT = 64;

// A native popup of a predefined class: nothing of Qt's own stands in between.
HWND create_popup(const QRect &rect, DWORD style)
{
    return CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"Quendrix layer test", WS_POPUP | style,
                           rect.x(), rect.y(), rect.width(), rect.height(), nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

QRect virtual_desktop()
{
    return QRect(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                 GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

} // namespace

void TestWin32Layer::initTestCase()
{
    // One pattern over the whole desktop for the grabs: outside it, only black may come back.
    _pattern = std::make_unique<PatternWindow>(virtual_desktop());
    QVERIFY(show_and_wait_painted(_pattern.get()));
}

bool TestWin32Layer::_desktop_shows_pattern()
{
    // The popups of the other tests leave damage that the pattern repaints from the event loop.
    return QTest::qWaitFor(
        [this] {
            return first_difference(screen_pixels(virtual_desktop()), _pattern->image()).isEmpty();
        },
        10000);
}

void TestWin32Layer::taskbar_style_needs_a_window()
{
    QVERIFY(!win32::configure_taskbar_style(0));
    const HWND window = create_popup(QRect(10, 10, 60, 60), 0);
    QVERIFY(window && IsWindow(window));
    QVERIFY(DestroyWindow(window));
    QVERIFY(!win32::configure_taskbar_style(std::uintptr_t(window)));
}

void TestWin32Layer::messages_are_read_by_their_own_call_data()
{
    QTest::addColumn<int>("message"); // -1: no message at all
    QTest::addColumn<bool>("hit_test");
    QTest::addColumn<QRect>("rect_after");
    const QRect suggested(-1500, 200, 1509, 909);
    QTest::newRow("mouse move") << int(WM_MOUSEMOVE) << false << suggested;
    QTest::newRow("hit test") << int(WM_NCHITTEST) << true << suggested;
    // The new scale's rectangle keeps its place and takes the unchanged size; the call answers
    // "not handled", so that Qt still applies it and follows the new monitor.
    QTest::newRow("scale changed, left of the screen")
        << int(WM_DPICHANGED) << false << QRect(suggested.topLeft(), QSize(1006, 606));
    QTest::newRow("no message") << -1 << false << suggested;
}

void TestWin32Layer::messages_are_read_by_their_own_call()
{
    QFETCH(int, message);
    QFETCH(bool, hit_test);
    QFETCH(QRect, rect_after);
    // Every lParam points at a rectangle here, so that a message read as another stays harmless.
    RECT rect{-1500, 200, -1500 + 1509, 200 + 909};
    MSG msg{nullptr, UINT(message), MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&rect), 0, {}};
    MSG *const given = message < 0 ? nullptr : &msg;

    ScreenPoint point{7, 7};
    QCOMPARE(win32::read_nc_hit_test(given, &point), hit_test);
    if (!hit_test)
        QCOMPARE(QPoint(point.x, point.y), QPoint(7, 7));

    std::intptr_t result = 7;
    QVERIFY(!win32::keep_size_on_dpi_change(given, 1006, 606, &result));
    QCOMPARE(result, std::intptr_t(7));
    QCOMPARE(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)),
             rect_after);
}

void TestWin32Layer::client_origin_follows_the_window_data()
{
    QTest::addColumn<int>("style");
    QTest::newRow("borderless") << 0;
    QTest::newRow("with a border") << int(WS_BORDER);
}

void TestWin32Layer::client_origin_follows_the_window()
{
    QFETCH(int, style);
    const HWND window = create_popup(QRect(140, 90, 220, 160), DWORD(style));
    QVERIFY(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    // Where the client area starts inside the outer rectangle, by the window system's rules.
    RECT outer{0, 0, 0, 0};
    AdjustWindowRectEx(&outer, WS_POPUP | DWORD(style), FALSE, WS_EX_TOPMOST);
    const QPoint inset(-outer.left, -outer.top);

    int x = 0;
    int y = 0;
    QVERIFY(win32::window_client_origin(std::uintptr_t(window), &x, &y));
    QCOMPARE(QPoint(x, y), QPoint(140, 90) + inset);
    // Moved by someone else than the program: the answer follows the window system.
    SetWindowPos(window, nullptr, -60, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    QVERIFY(win32::window_client_origin(std::uintptr_t(window), &x, &y));
    QCOMPARE(QPoint(x, y), QPoint(-60, 35) + inset);
    QVERIFY(!win32::window_client_origin(std::uintptr_t(window), nullptr, &y));
    QVERIFY(!win32::window_client_origin(std::uintptr_t(window), &x, nullptr));

    QVERIFY(DestroyWindow(window));
    QVERIFY(!win32::window_client_origin(std::uintptr_t(window), &x, &y));
}

void TestWin32Layer::grab_screen_data()
{
    const QRect desktop = virtual_desktop();
    QTest::addColumn<QRect>("box");
    QTest::newRow("an odd box at an odd place") << QRect(48, 60, 101, 63);
    QTest::newRow("the whole desktop") << desktop;
    QTest::newRow("one pixel, the last column and row")
        << QRect(desktop.bottomRight(), QSize(1, 1));
    QTest::newRow("one row") << QRect(desktop.left(), desktop.top() + 100, desktop.width(), 1);
    QTest::newRow("one column") << QRect(desktop.left() + 100, desktop.top(), 1, desktop.height());
    QTest::newRow("past the bottom-right corner")
        << QRect(desktop.bottomRight() - QPoint(39, 29), QSize(100, 80));
    QTest::newRow("before the top-left corner")
        << QRect(desktop.topLeft() - QPoint(30, 20), QSize(80, 60));
    QTest::newRow("wholly beyond") << QRect(desktop.right() + 11, desktop.top(), 20, 20);
}

void TestWin32Layer::grab_screen()
{
    QFETCH(QRect, box);
    QVERIFY2(_desktop_shows_pattern(), "the pattern never reached the screen");
    const std::size_t count = std::size_t(box.width()) * std::size_t(box.height());
    // Guard words after the box: the copy writes exactly width x height pixels.
    std::vector<std::uint32_t> pixels(count + GUARD_COUNT, GUARD);
    win32::GrabError error;
    QVERIFY2(win32::grab_screen(box.x(), box.y(), box.width(), box.height(), pixels.data(), &error),
             error.system.text.c_str());
    QVERIFY(error.fault == win32::GrabFault::None);
    QVERIFY(std::all_of(pixels.begin() + count, pixels.end(),
                        [](std::uint32_t word) { return word == GUARD; }));
    // The desktop is opaque: every pixel carries full alpha, also the black beyond it.
    QVERIFY(std::all_of(pixels.begin(), pixels.begin() + count,
                        [](std::uint32_t pixel) { return pixel >> 24 == 0xff; }));
    const QImage grabbed(reinterpret_cast<const uchar *>(pixels.data()), box.width(), box.height(),
                         QImage::Format_RGB32);
    const QString difference = first_difference(grabbed, _pattern->expected(box));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestWin32Layer::grab_refuses_an_empty_box_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("buffer");
    QTest::newRow("no width") << QSize(0, 10) << true;
    QTest::newRow("negative height") << QSize(10, -1) << true;
    QTest::newRow("no buffer") << QSize(1, 1) << false;
}

void TestWin32Layer::grab_refuses_an_empty_box()
{
    QFETCH(QSize, size);
    QFETCH(bool, buffer);
    std::uint32_t pixel = GUARD;
    win32::GrabError error;
    QVERIFY(
        !win32::grab_screen(0, 0, size.width(), size.height(), buffer ? &pixel : nullptr, &error));
    QVERIFY(error.fault == win32::GrabFault::EmptyBox);
    QCOMPARE(pixel, GUARD);
}

QTEST_MAIN(TestWin32Layer)
#include "tst_win32_layer.moc"
