#pragma once

#include <QProcess>

// openbox on the test's X server, for the cases that need a real window manager: it places,
// frames and stacks windows its own way. Stopped by its own process when this goes.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // Starts it and waits until it manages the screen; false if it doesn't within 10 s.
    bool start();
    void stop();

private:
    QProcess _process;
};
