#pragma once

#include <array>
#include <utility>

// Shared constants of the whole program.
inline constexpr int BORDER_WIDTH = 3;
inline constexpr int RESIZE_MARGIN = 8;
inline constexpr int MIN_CAPTURE_SIZE = 50;
inline constexpr int MAX_CAPTURE_SIZE = 16384;
inline constexpr int MIN_OUTER_SIZE = MIN_CAPTURE_SIZE + 2 * BORDER_WIDTH;
inline constexpr int MAX_OUTER_SIZE = MAX_CAPTURE_SIZE + 2 * BORDER_WIDTH;

inline constexpr std::array<std::pair<int, int>, 4> PRESETS = {{
    {1000, 600},
    {1200, 630},
    {1200, 675},
    {1280, 720},
}};

inline constexpr const char *APP_ORGANIZATION = "Morvessa";
inline constexpr const char *APP_NAME = "Quendrix";
inline constexpr const wchar_t *APP_USER_MODEL_ID = L"Morvessa.Quendrix";

inline constexpr int SETTINGS_SAVE_DELAY_MS = 220;
inline constexpr int CAPTURE_DELAY_MS = 140;
inline constexpr int NOTIFICATION_MS = 1800;
inline constexpr int CONTROL_BAR_GAP = 6;
