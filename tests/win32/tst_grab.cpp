// The screen copy: exact pixels of a painted window, the exact size, black beyond the desktop.
#include "win32_layer.h"

#include "check.h"
#include "test_window.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// pattern_colour leaves the top byte zero, while a grabbed pixel must have 0xff there, so expected
// values get these bits added.
constexpr std::uint32_t ALPHA_BITS = 0xff000000u;
constexpr std::uint32_t BLACK = 0xff000000u;
// Its top byte isn't 0xff, so it can't equal an expected pixel: a pixel that was never written
// shows up as a difference.
constexpr std::uint32_t GUARD = 0x5a5a5a5au;
constexpr std::size_t GUARD_COUNT = 64;

struct Grab
{
    bool ok = false;
    win32::GrabError error;
    std::vector<std::uint32_t> pixels; // width * height, then GUARD_COUNT guard words
};

// Fills the whole buffer with GUARD before the call, which exposes both writes past the end and
// pixels left out. A 211 x 157 box gets 33127 + 64 words.
Grab grab(int left, int top, int width, int height)
{
    Grab result;
    result.pixels.assign(std::size_t(width) * std::size_t(height) + GUARD_COUNT, GUARD);
    result.ok = win32::grab_screen(left, top, width, height, result.pixels.data(), &result.error);
    return result;
}

// Compares every pixel of a width x height grab with expected(x, y), x and y relative to the
// box; stops reporting after a few differences.
int count_differences(const Grab &result, int width, int height,
                      const std::function<std::uint32_t(int, int)> &expected, bool report)
{
    int differences = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t got = result.pixels[std::size_t(y) * std::size_t(width) + x];
            const std::uint32_t want = expected(x, y);
            // The order matters: the counter rises for every difference, even when report is
            // false, but only the first three are printed. Ten wrong pixels give three messages
            // and a result of 10.
            if (got != want && ++differences <= 3 && report) {
                char text[96];
                std::snprintf(text, sizeof text, "pixel (%d, %d) is %08x, expected %08x", x, y,
                              unsigned(got), unsigned(want));
                check::fail(__FILE__, __LINE__, text);
            }
        }
    }
    return differences;
}

bool guards_intact(const Grab &result, int width, int height)
{
    // Starts at the first word behind the last pixel.
    for (std::size_t i = std::size_t(width) * std::size_t(height); i < result.pixels.size(); ++i)
        if (result.pixels[i] != GUARD)
            return false;
    return true;
}

// The window's pixels reach the screen through the window system's own queue: give it a
// moment, then judge. Returns false when they never arrived.
bool wait_until_shown(const TestWindow &window)
{
    const RECT rect = window.rect();
    // Up to 200 tries with 25 ms between them, so about five seconds plus the time of the grabs.
    for (int attempt = 0; attempt < 200; ++attempt) {
        pump_messages();
        const Grab result = grab(rect.left, rect.top, window.width, window.height);
        // Differences are expected while the window is still on its way, so they are counted
        // without being reported as failures.
        if (result.ok &&
            count_differences(
                result, window.width, window.height,
                [](int x, int y) { return ALPHA_BITS | pattern_colour(x, y); }, false) == 0)
            return true;
        Sleep(25);
    }
    return false;
}

struct Desktop
{
    int left, top, width, height;
};

// The origin may be negative when a monitor lies left of or above the primary one, so the cases
// calculate from it and not from 0.
Desktop virtual_desktop()
{
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

} // namespace

CASE(grab_of_a_painted_window)
{
    // Position and size are odd numbers, so a row length or offset that was rounded to an even
    // number would shift the pattern and be noticed.
    const int left = 37;
    const int top = 53;
    TestWindow window(left, top, 211, 157, WS_EX_TOPMOST);
    CHECK(window.created());
    // CHECK only records a failure and runs on, so the case has to leave by itself.
    if (!window.created())
        return;
    CHECK(wait_until_shown(window));
    struct Row
    {
        const char *name;
        int dx, dy, width, height; // the box, relative to the window
    };
    // The single pixel at (210, 156) is the last one of 211 x 157, where an error of one column or
    // row would read outside the window.
    const Row rows[] = {
        {"the whole window", 0, 0, 211, 157},
        {"an inner box at an odd offset", 11, 7, 101, 63},
        {"one pixel, last column and row", 210, 156, 1, 1},
        {"one row", 0, 100, 211, 1},
    };
    for (const Row &row : rows) {
        check::Row label(row.name);
        // The box is relative, the grab wants screen coordinates: the inner box starts at 37 + 11
        // = 48 and 53 + 7 = 60.
        const Grab result = grab(left + row.dx, top + row.dy, row.width, row.height);
        CHECK(result.ok);
        CHECK(result.error.fault == win32::GrabFault::None);
        CHECK(guards_intact(result, row.width, row.height));
        // Pixel (0, 0) of the inner box must have the pattern's colour at (11, 7), since the
        // pattern counts from the window's corner.
        CHECK_EQ(
            count_differences(
                result, row.width, row.height,
                [&](int x, int y) { return ALPHA_BITS | pattern_colour(row.dx + x, row.dy + y); },
                true),
            0);
    }
}

CASE(grab_beyond_the_desktop_is_black)
{
    const Desktop desktop = virtual_desktop();
    std::printf("    virtual desktop %d,%d %dx%d\n", desktop.left, desktop.top, desktop.width,
                desktop.height);
    // right and bottom are the first column and row outside the desktop.
    const int right = desktop.left + desktop.width;
    const int bottom = desktop.top + desktop.height;
    struct Row
    {
        const char *name;
        int window_left, window_top; // a 64 x 48 window in a corner of the desktop
        int left, top, width, height;
    };
    // Each box sees only the window and the outside, never other desktop content. The first has 40
    // x 30 pixels on the desktop, all within the 64 x 48 window; the second has 80 - 30 = 50 by 60
    // - 20 = 40, again within it.
    const Row rows[] = {
        {"past the bottom-right corner", right - 64, bottom - 48, right - 40, bottom - 30, 100, 80},
        {"before the top-left corner", desktop.left, desktop.top, desktop.left - 30,
         desktop.top - 20, 80, 60},
    };
    for (const Row &row : rows) {
        check::Row label(row.name);
        TestWindow window(row.window_left, row.window_top, 64, 48, WS_EX_TOPMOST);
        CHECK(window.created());
        if (!window.created())
            continue;
        CHECK(wait_until_shown(window));
        const Grab result = grab(row.left, row.top, row.width, row.height);
        CHECK(result.ok);
        CHECK(guards_intact(result, row.width, row.height));
        // Works out for each pixel which side of the desktop's border it falls on.
        const auto expected = [&](int x, int y) {
            const int screen_x = row.left + x;
            const int screen_y = row.top + y;
            if (screen_x < desktop.left || screen_y < desktop.top || screen_x >= right ||
                screen_y >= bottom)
                return BLACK;
            return ALPHA_BITS |
                   pattern_colour(screen_x - row.window_left, screen_y - row.window_top);
        };
        CHECK_EQ(count_differences(result, row.width, row.height, expected, true), 0);
    }
    {
        check::Row label("wholly beyond");
        // Starts 10 columns past the right edge, so no pixel lies on the desktop. The grab must
        // still succeed and fill the box with black.
        const Grab result = grab(right + 10, desktop.top, 20, 20);
        CHECK(result.ok);
        CHECK(guards_intact(result, 20, 20));
        CHECK_EQ(count_differences(
                     result, 20, 20, [](int, int) { return BLACK; }, true),
                 0);
    }
}

CASE(grab_refuses_an_empty_box)
{
    // One word is enough as a buffer, because a refused call must not write; the check after the
    // loop confirms it still holds GUARD.
    std::uint32_t pixel = GUARD;
    struct Empty
    {
        int width, height;
        std::uint32_t *pixels;
    };
    // One reason per entry: zero width, negative height, and a valid size with no buffer. All must
    // give the same fault.
    for (const Empty &box : {Empty{0, 10, &pixel}, Empty{10, -1, &pixel}, Empty{1, 1, nullptr}}) {
        win32::GrabError error;
        CHECK(!win32::grab_screen(0, 0, box.width, box.height, box.pixels, &error));
        CHECK(error.fault == win32::GrabFault::EmptyBox);
    }
    CHECK_EQ(pixel, GUARD);
}
