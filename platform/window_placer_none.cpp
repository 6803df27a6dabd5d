#include "window_placer.h"

// Builds without sway: the window system takes Qt's moves.
std::unique_ptr<WindowPlacer> create_window_placer()
{
    return nullptr;
}
