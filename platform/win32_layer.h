#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "edges.h"

// Every Win32 call of the program sits behind these functions. Standard C++ only, so that
// <windows.h> and its macros stay out of every other source. win32_layer_windows.cpp implements
// it on Windows; win32_layer_none.cpp makes every call a no-op elsewhere.
namespace win32 {

inline constexpr int GWL_EXSTYLE_INDEX = -20;
inline constexpr std::intptr_t WS_EX_TOOLWINDOW_BIT = 0x80;
inline constexpr std::intptr_t WS_EX_APPWINDOW_BIT = 0x40000;
// SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED
inline constexpr unsigned SWP_APPLY_STYLE_FLAGS = 0x37;
inline constexpr unsigned WM_NCHITTEST_MESSAGE = 0x84;
inline constexpr std::intptr_t DPI_CONTEXT_PER_MONITOR_AWARE_V2 = -4;
inline constexpr int PROCESS_PER_MONITOR_DPI_AWARE_VALUE = 2;

// The extended style that gives a frameless window its own taskbar button.
inline constexpr std::intptr_t taskbar_ex_style(std::intptr_t style)
{
    return (style & ~WS_EX_TOOLWINDOW_BIT) | WS_EX_APPWINDOW_BIT;
}

// An error the system reported: its code (GetLastError's) and its own words for it, UTF-8 in
// the user's language; text is empty where the system has no words for the code.
struct SystemError
{
    unsigned long code = 0;
    std::string text;
};

// Why grab_screen failed; the program's words for it are the messages unit's.
enum class GrabFault {
    None,
    EmptyBox,        // no pixels asked for, or nowhere to put them
    NoMemory,        // no bitmap of the box's size
    NoScreenContext, // the screen's drawing context is not available
    NoCopyContext,   // no drawing context to copy into
    CopyFailed,      // the copy itself failed; system says why
    Unavailable,     // not on Windows
};

struct GrabError
{
    GrabFault fault = GrabFault::None;
    SystemError system;
};

// Looks up an entry point that a Windows version may lack ("shcore.dll",
// "SetProcessDpiAwareness"); nullptr when the module or the name is missing. Tests put fakes in
// its place to follow the fallbacks; nullptr restores the system's lookup.
using ProcResolver = void *(*)(const char *module, const char *name);
void set_proc_resolver(ProcResolver resolver);

// SetProcessDpiAwarenessContext(PER_MONITOR_AWARE_V2); only where that entry point is missing,
// shcore's SetProcessDpiAwareness(PER_MONITOR_DPI_AWARE). Results are not examined.
void enable_per_monitor_dpi_awareness();
void set_app_user_model_id(const wchar_t *id);

// Applies taskbar_ex_style to the window; false when it could not be done.
bool configure_taskbar_style(std::uintptr_t window_handle);

// If message points to a WM_NCHITTEST MSG, stores its screen point and returns true.
bool read_nc_hit_test(const void *message, ScreenPoint *point);

// Keeps the window's size in device pixels when the window system moves it to a monitor of
// another scale: answers WM_GETDPISCALEDSIZE with the unchanged size (returns true, *result
// set) and rewrites the rectangle that WM_DPICHANGED suggests to the same size at its suggested
// position (returns false, so Qt still applies it and tracks the new monitor).
bool keep_size_on_dpi_change(void *message, int width, int height, std::intptr_t *result);

// Copies the desktop box (left, top, width, height) in device pixels into pixels, width * height
// 32-bit values, top-down, 0xffRRGGBB. Parts beyond the virtual desktop come back black.
bool grab_screen(int left, int top, int width, int height, std::uint32_t *pixels, GrabError *error);

// The screen position of the window's client area's top-left corner, as the window system
// holds it; false when the handle is no window.
bool window_client_origin(std::uintptr_t window_handle, int *x, int *y);

// Waits for the desktop compositor to finish its frame; does nothing where it can't.
void flush_compositor();

// Attaches to the console of the process that started this one, if it has one, so that a GUI
// program run from a terminal writes there; standard streams already led elsewhere (a pipe, a
// file) are kept. Standard output is then binary, so that bytes written there pass unchanged.
void attach_parent_console();

// The command line's two output streams.
enum class StandardStream { Output, Error };

// Whether the stream leads anywhere (a console, a pipe, a file) once attach_parent_console has
// run. A GUI program started from Explorer or a shortcut has no console to attach to and no
// stream at all. Always true elsewhere.
bool stream_is_open(StandardStream stream);

// Writes length UTF-16 units of text through the console's own call where the stream is a
// console, which would read 8-bit text in its own code page; false, with nothing written, where
// it is a pipe, a file or nothing.
bool write_console(StandardStream stream, const char16_t *text, std::size_t length);

// The system's message box with title and text, with an error's icon or an information's;
// returns once the user closed it.
void show_message_box(const char16_t *title, const char16_t *text, bool error);

// Starts the program file_name in this program's own folder with this process's arguments as
// they were given (all but the program name), and does not wait for it; false with the
// system's reason when it could not be started.
bool start_program_beside(const wchar_t *file_name, SystemError *error);

// Swallows every key of the keyboard until release_keyboard, except while the window
// let_through is the foreground window: a low-level keyboard hook, on a thread of its own so
// that a busy program never holds up the desktop's input. false where the hook could not be set.
bool hold_keyboard(std::uintptr_t let_through);
// Takes the hook away; nothing when none is set.
void release_keyboard();

// Renames from to to unless to exists; never replaces a file.
bool move_file_no_replace(const wchar_t *from, const wchar_t *to, SystemError *error);

// The user's Pictures folder as the shell knows it, moved or redirected as it may be, in the
// system's own form; empty when the shell names none.
std::wstring pictures_folder();

// The number of the logon session this process runs in; 0 where it can't be read.
unsigned long session_id();

// Creates the auto-reset event of this name, or opens it when it exists (*existed says which);
// 0 when neither works. The system drops it once the last process holding it has ended, killed
// or not.
std::uintptr_t open_named_event(const wchar_t *name, bool *existed);
bool signal_event(std::uintptr_t event);
void close_handle(std::uintptr_t handle);

// Lets another process take the foreground, as this one may: a program started by the user
// hands its turn to the instance it defers to.
void allow_foreground_handover();

} // namespace win32
