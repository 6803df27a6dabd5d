#pragma once

#include <array>
#include <utility>

// Shared constants of the whole program.
inline constexpr int BORDER_WIDTH = 3;
inline constexpr int RESIZE_MARGIN = 8;
inline constexpr int MIN_CAPTURE_SIZE = 50;
inline constexpr int MAX_CAPTURE_SIZE = 16384;
// The window is this much wider and taller than the capture: a border on either side.
inline constexpr int BORDERS = 2 * BORDER_WIDTH;
inline constexpr int MIN_OUTER_SIZE = MIN_CAPTURE_SIZE + BORDERS;
inline constexpr int MAX_OUTER_SIZE = MAX_CAPTURE_SIZE + BORDERS;

inline constexpr std::array<std::pair<int, int>, 4> PRESETS = {{
    {1000, 600},
    {1200, 630},
    {1200, 675},
    {1280, 720},
}};
// The capture size before anything was stored: the first preset.
inline constexpr int FIRST_RUN_CAPTURE_WIDTH = PRESETS[0].first;
inline constexpr int FIRST_RUN_CAPTURE_HEIGHT = PRESETS[0].second;

inline constexpr const char *APP_ORGANIZATION = "Morvessa";
inline constexpr const char *APP_NAME = "Quendrix";
inline constexpr const wchar_t *APP_USER_MODEL_ID = L"Morvessa.Quendrix";

inline constexpr int SETTINGS_SAVE_DELAY_MS = 220;
inline constexpr int CAPTURE_DELAY_MS = 140;
// Under a compositing manager the capture grabs again this often after the first wait, until
// the screen is still (longer than a fade's step of 10 to 17 ms), but ends waiting this long
// after the windows were hidden.
inline constexpr int CAPTURE_SETTLE_INTERVAL_MS = 40;
inline constexpr int CAPTURE_WAIT_LIMIT_MS = 1000;
// The keyboard held during a capture is given back when the frame has the focus again, or this
// long after the windows are back, where the window manager gives it no focus.
inline constexpr int KEYBOARD_RETURN_LIMIT_MS = 500;
inline constexpr int NOTIFICATION_MS = 1800;
inline constexpr int CONTROL_BAR_GAP = 6;
