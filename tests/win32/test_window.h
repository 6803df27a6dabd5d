#pragma once

#include <cstdint>
#include <vector>

#include <windows.h>

// Real top-level windows for the wine tests: a topmost popup at a given place that paints a
// pattern of its own and answers WM_NCHITTEST the way the program's frame does.
struct TestWindow
{
    HWND handle = nullptr;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pattern; // 0x00RRGGBB, top-down, width * height
    int calc_size_messages = 0;         // WM_NCCALCSIZE seen since the last reset
    UINT last_pos_flags = 0;            // flags of the last WM_WINDOWPOSCHANGING

    TestWindow(int left, int top, int width, int height, DWORD ex_style);
    ~TestWindow();
    TestWindow(const TestWindow &) = delete;
    TestWindow &operator=(const TestWindow &) = delete;

    bool created() const { return handle != nullptr; }
    RECT rect() const;
};

// The pattern's colour at (x, y) of a window: unique for every point of a window up to
// 256 x 256, so a shifted or mirrored copy can't match.
std::uint32_t pattern_colour(int x, int y);

// Runs the message loop until it is empty, so that windows are shown and painted.
void pump_messages();
