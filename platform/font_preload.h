#pragma once

// Starts reading the system's font configuration on a thread of its own, while the toolkit sets
// itself up on the main thread, so that it is ready when the bar first lays out text: on Linux
// the first text otherwise waits for all of it. Nothing where the toolkit reads its fonts
// another way. Call it once, first thing in main.
void preload_font_configuration();
