#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own, while the toolkit sets itself
// up on the main thread, so that it is ready when the bar first lays out text: on Linux the
// first text otherwise waits for all of it. Nothing where the toolkit reads its fonts another
// way. Made first thing in main; its end waits for the thread, so that the process never ends
// (a malformed command line, say) while fontconfig is half set up.
class FontPreload
{
public:
    FontPreload();
    ~FontPreload();
    FontPreload(const FontPreload &) = delete;
    FontPreload &operator=(const FontPreload &) = delete;

private:
    std::thread _thread;
};
