#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QVariant>

#include <cstdint>

// Win32 helpers of the Windows-only tests: the window system's side of what the program does.

// A screen point packed as WM_NCHITTEST carries it (two signed 16-bit halves); 64-bit Windows
// may hand the packed 32 bits on sign-extended.
std::intptr_t screen_point_lparam(QPoint point, bool sign_extended = false);

// A value under HKEY_CURRENT_USER\key: an int for REG_DWORD, a text for REG_SZ, else invalid.
QVariant registry_value(const QString &key, const QString &name);
bool set_registry_text(const QString &key, const QString &name, const QString &text);
bool delete_registry_key(const QString &key);

// Real input through the window system (SendInput): what a user's mouse and keys do.
void click_at(QPoint screen);
void double_click_at(QPoint screen);
void press_key(unsigned short virtual_key);

struct TopWindow
{
    std::uintptr_t handle = 0;
    QString title;
    QRect rect; // outer, in screen coordinates
};

// The visible top-level windows of a process.
QList<TopWindow> visible_windows_of(qint64 process_id);
bool is_foreground(std::uintptr_t window);
bool bring_to_front(std::uintptr_t window);
bool is_maximized(std::uintptr_t window);

struct RunningProcess
{
    qint64 id = 0;
    qint64 parent = 0; // which may have ended since
    QString name;      // of its program file, without the folder
};

// Every process running now.
QList<RunningProcess> running_processes();

// The full paths of the modules (exe, DLLs) loaded in a process.
QStringList loaded_modules(qint64 process_id);

// The screen's pixels of a box, as the desktop shows them now.
QImage screen_pixels(const QRect &box);

// The usable area of the primary screen (the screen minus taskbars).
QRect work_area();
