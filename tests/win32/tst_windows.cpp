// The taskbar style and the WM_NCHITTEST answer on real windows.
#include "win32_layer.h"

#include "check.h"
#include "test_window.h"

#include <windows.h>

namespace {

bool same_rect(const RECT &a, const RECT &b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The lParam of WM_NCHITTEST: x in the low word, y in the next; 64-bit Windows may hand the
// upper half on sign-extended.
LPARAM point_lparam(int x, int y, bool sign_extended)
{
    // Going through uint16 keeps a negative x from filling the y half with ones. For x = -420 and
    // y = -260 the words are 0xFE5C and 0xFEFC, so low is 0xFEFCFE5C.
    const auto low = std::uint32_t(std::uint16_t(x)) | std::uint32_t(std::uint16_t(y)) << 16;
    // The two forms differ only when y is negative: the top bit of low is then set, and the int32
    // step copies it through the upper half of a 64-bit LPARAM.
    return sign_extended ? LPARAM(std::int32_t(low)) : LPARAM(low);
}

} // namespace

CASE(taskbar_style_on_a_real_window)
{
    struct Row
    {
        const char *name;
        DWORD ex_style;
    };
    // The rows cover the three starting points: one bit to clear and one to set, only one to set,
    // and nothing to change.
    const Row rows[] = {
        {"tool window", WS_EX_TOOLWINDOW | WS_EX_TOPMOST},
        {"plain window", WS_EX_TOPMOST},
        {"already an app window", WS_EX_APPWINDOW},
    };
    for (const Row &row : rows) {
        check::Row label(row.name);
        TestWindow window(140, 90, 220, 160, row.ex_style);
        CHECK(window.created());
        if (!window.created())
            continue;
        const RECT before = window.rect();
        const LONG_PTR style_before = GetWindowLongPtrW(window.handle, GWL_EXSTYLE);
        // Creating the window can already have counted messages. Starting from zero here ties the
        // values read further down to the configure call and the pump after it.
        window.calc_size_messages = 0;
        window.last_pos_flags = 0;

        CHECK(win32::configure_taskbar_style(std::uintptr_t(window.handle)));
        pump_messages();

        const LONG_PTR style = GetWindowLongPtrW(window.handle, GWL_EXSTYLE);
        CHECK((style & WS_EX_TOOLWINDOW) == 0);
        CHECK((style & WS_EX_APPWINDOW) != 0);
        // Every other bit stays as it was.
        CHECK_EQ(style & ~LONG_PTR(WS_EX_TOOLWINDOW | WS_EX_APPWINDOW),
                 style_before & ~LONG_PTR(WS_EX_TOOLWINDOW | WS_EX_APPWINDOW));
        CHECK(same_rect(window.rect(), before));
        // SWP_FRAMECHANGED makes the window system recompute the frame with the new style.
        CHECK(window.calc_size_messages > 0);
        // The recorded flags are masked with these four, so further ones such as SWP_FRAMECHANGED
        // may be present, but none of the four may be absent: size, place, stacking order and
        // activation are to be left alone.
        const UINT wanted = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
        CHECK_EQ(window.last_pos_flags & wanted, wanted);
    }
}

CASE(taskbar_style_without_a_window)
{
    CHECK(!win32::configure_taskbar_style(0));
    TestWindow window(10, 10, 60, 60, 0);
    // The number is taken while the window lives and used after it is destroyed, so the call gets
    // a handle that was once real, unlike the plain 0 above. The member is nulled so that the
    // TestWindow does not hold on to the dead handle.
    const auto gone = std::uintptr_t(window.handle);
    DestroyWindow(window.handle);
    window.handle = nullptr;
    CHECK(!win32::configure_taskbar_style(gone));
}

CASE(nc_hit_test_on_real_windows)
{
    struct Row
    {
        const char *name;
        int left, top; // the window, 300 x 200
        int x, y;      // the point, in screen coordinates
        LRESULT code;
    };
    // A window at 100,80 covers x 100 to 399 and y 80 to 279. The rows pin a band 8 pixels wide: x
    // = 107 is offset 7 and still HTLEFT, 108 is offset 8 and HTCAPTION, and y = 272 is the eighth
    // row from the bottom. In the corners two bands meet and the diagonal code is expected. The
    // negative rows repeat this for a window left of or above the screen origin, where a
    // coordinate read as unsigned would land far outside.
    const Row rows[] = {
        {"interior", 100, 80, 250, 180, HTCAPTION},
        {"3 px from the right edge, halfway down", 100, 80, 397, 180, HTRIGHT},
        {"last pixel of the left band", 100, 80, 107, 180, HTLEFT},
        {"first interior pixel", 100, 80, 108, 180, HTCAPTION},
        {"top-left corner", 100, 80, 102, 82, HTTOPLEFT},
        {"top-right corner", 100, 80, 399, 80, HTTOPRIGHT},
        {"bottom-left corner", 100, 80, 100, 279, HTBOTTOMLEFT},
        {"bottom-right corner", 100, 80, 399, 279, HTBOTTOMRIGHT},
        {"top edge", 100, 80, 250, 87, HTTOP},
        {"bottom edge", 100, 80, 250, 272, HTBOTTOM},
        {"negative: interior", -420, -260, -270, -160, HTCAPTION},
        {"negative: left edge", -420, -260, -418, -160, HTLEFT},
        {"negative: top edge", -420, -260, -270, -257, HTTOP},
        {"negative: bottom-right corner", -420, -260, -121, -61, HTBOTTOMRIGHT},
        {"negative x only: right edge", -250, 300, 45, 400, HTRIGHT},
    };
    for (const Row &row : rows) {
        TestWindow window(row.left, row.top, 300, 200, WS_EX_TOPMOST);
        CHECK(window.created());
        if (!window.created())
            continue;
        const RECT rect = window.rect();
        // Both forms have to give the same code. They are distinct values only in the rows with a
        // negative y; in the others the second round repeats the first.
        for (const bool sign_extended : {false, true}) {
            check::Row label(std::string(row.name) + (sign_extended ? ", sign-extended" : ""));
            CHECK_EQ(rect.left, row.left); // the window is where the row needs it
            CHECK_EQ(rect.top, row.top);
            // SendMessageW returns the window procedure's own answer, so no message pump is needed
            // before the comparison.
            const LRESULT code = SendMessageW(window.handle, WM_NCHITTEST, 0,
                                              point_lparam(row.x, row.y, sign_extended));
            CHECK_EQ(code, row.code);
        }
    }
}

CASE(nc_hit_test_reads_only_its_message)
{
    // The point starts at 7,7 while the refused message carries 30,40, so a write in spite of the
    // false return would show in x.
    ScreenPoint point{7, 7};
    MSG msg{nullptr, WM_MOUSEMOVE, 0, point_lparam(30, 40, false), 0, {}};
    CHECK(!win32::read_nc_hit_test(&msg, &point));
    CHECK_EQ(point.x, 7);
    CHECK(!win32::read_nc_hit_test(nullptr, &point));
    msg.message = WM_NCHITTEST;
    // -32768 is the lowest value a 16-bit coordinate can hold. Read as unsigned, it would come out
    // as 32768, and -5 as 65531.
    msg.lParam = point_lparam(-5, -32768, false);
    CHECK(win32::read_nc_hit_test(&msg, &point));
    CHECK_EQ(point.x, -5);
    CHECK_EQ(point.y, -32768);
}

CASE(dpi_change_keeps_the_window_size)
{
    // WM_GETDPISCALEDSIZE: the answer is the unchanged size, and the message counts as handled.
    SIZE size{1650, 990};
    // The lParam points at size, which starts as a scaled suggestion of 1650 x 990; the call has
    // to overwrite it in place with the 1006 x 606 passed in.
    MSG msg{nullptr, 0x02E4, 144, reinterpret_cast<LPARAM>(&size), 0, {}};
    std::intptr_t result = 0;
    CHECK(win32::keep_size_on_dpi_change(&msg, 1006, 606, &result));
    CHECK_EQ(result, std::intptr_t(TRUE));
    CHECK_EQ(size.cx, 1006L);
    CHECK_EQ(size.cy, 606L);

    // WM_DPICHANGED: the suggested place stays, its size becomes ours, and the toolkit still
    // handles the message.
    RECT rect{-1500, 200, -1500 + 1509, 200 + 909};
    msg = MSG{nullptr, 0x02E0, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&rect), 0, {}};
    // Set to a value the call has no reason to produce, so the check after it proves that an
    // unhandled message leaves result untouched.
    result = 7;
    CHECK(!win32::keep_size_on_dpi_change(&msg, 1006, 606, &result));
    CHECK_EQ(result, std::intptr_t(7));
    CHECK_EQ(rect.left, -1500L);
    CHECK_EQ(rect.top, 200L);
    // The right and bottom edges follow from the kept corner: -1500 + 1006 = -494 and 200 + 606 =
    // 806, in place of the suggested 9 and 1109.
    CHECK_EQ(rect.right, -1500L + 1006);
    CHECK_EQ(rect.bottom, 200L + 606);

    // Other messages are left alone.
    msg = MSG{nullptr, WM_NCHITTEST, 0, 0, 0, {}};
    CHECK(!win32::keep_size_on_dpi_change(&msg, 1006, 606, &result));
    CHECK(!win32::keep_size_on_dpi_change(nullptr, 1006, 606, &result));
}

CASE(window_client_origin_is_where_the_window_is)
{
    TestWindow window(140, 90, 220, 160, WS_EX_TOPMOST);
    CHECK(window.created());
    if (!window.created())
        return;
    int x = 0;
    int y = 0;
    CHECK(win32::window_client_origin(std::uintptr_t(window.handle), &x, &y));
    // The expected origin is the window's own corner, which holds because the client area of this
    // window starts there, with no title bar or border in between.
    CHECK_EQ(x, 140);
    CHECK_EQ(y, 90);
    // Moved by someone else than the program: the answer follows the window system.
    SetWindowPos(window.handle, nullptr, -60, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump_messages();
    CHECK(win32::window_client_origin(std::uintptr_t(window.handle), &x, &y));
    CHECK_EQ(x, -60);
    CHECK_EQ(y, 35);
    // The window still exists at this point, so the refusal can only come from the null x pointer.
    // After the destruction below, the check would pass for the wrong reason.
    CHECK(!win32::window_client_origin(std::uintptr_t(window.handle), nullptr, &y));

    HWND gone = window.handle;
    DestroyWindow(gone);
    window.handle = nullptr;
    CHECK(!win32::window_client_origin(std::uintptr_t(gone), &x, &y));
}
