#include "window_placer.h"

// Builds without sway: the window system takes the toolkit's moves.
std::unique_ptr<WindowPlacer> create_window_placer()
{
    return nullptr;
}
