#pragma once

#include <thread>

// Reads the system's font configuration on a thread of its own while the main thread makes and
// shows the frame, so that it is ready when the bar first lays out text: on Linux the first text
// otherwise waits for all of it. Nothing where Qt reads its fonts another way. Made after the
// application object, which sets the process's locale (no thread may read it meanwhile); its end
// waits for the thread, so that the process never ends while fontconfig is half set up.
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
