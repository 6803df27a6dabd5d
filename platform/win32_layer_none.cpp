/*
 * Answers the whole Win32 interface without touching any system, so that callers link and run with
 * no platform checks of their own. Calls that can fail report failure through their return value
 * and, where the caller passes one, through the error. No state is kept, so the calls may come in
 * any order.
 */
#include "win32_layer.h"

// Off Windows there is nothing to integrate with: every call does nothing.
namespace win32 {

void set_proc_resolver(ProcResolver) {}

void enable_per_monitor_dpi_awareness() {}

void set_app_user_model_id(const wchar_t *) {}

bool configure_taskbar_style(std::uintptr_t)
{
    return false;
}

bool read_nc_hit_test(const void *, ScreenPoint *)
{
    return false;
}

bool keep_size_on_dpi_change(void *, int, int, std::intptr_t *)
{
    return false;
}

bool grab_screen(int, int, int, int, std::uint32_t *, GrabError *error)
{
    // The pixels stay as the caller left them.
    if (error)
        *error = {GrabFault::Unavailable, {}};
    return false;
}

bool window_client_origin(std::uintptr_t, int *, int *)
{
    return false;
}

void flush_compositor() {}

void attach_parent_console() {}

bool stream_is_open(StandardStream)
{
    // Together with write_console's false this means that the stream is usable, but that its text
    // must go out as ordinary bytes.
    return true;
}

bool write_console(StandardStream, const char16_t *, std::size_t)
{
    return false;
}

void show_message_box(const char16_t *, const char16_t *, bool) {}

bool start_program_beside(const wchar_t *, SystemError *error)
{
    // Windows' ERROR_CALL_NOT_IMPLEMENTED.
    if (error)
        *error = {120, {}};
    return false;
}

bool hold_keyboard(std::uintptr_t)
{
    return false;
}

void release_keyboard() {}

bool move_file_no_replace(const wchar_t *, const wchar_t *, SystemError *error)
{
    // Windows' ERROR_CALL_NOT_IMPLEMENTED.
    if (error)
        *error = {120, {}};
    return false;
}

std::wstring pictures_folder()
{
    return {};
}

unsigned long session_id()
{
    return 0;
}

std::uintptr_t open_named_event(const wchar_t *, bool *existed)
{
    // Handle 0 with existed false means no event at all, not one that another process holds.
    if (existed)
        *existed = false;
    return 0;
}

bool signal_event(std::uintptr_t)
{
    return false;
}

void close_handle(std::uintptr_t) {}

void allow_foreground_handover() {}

} // namespace win32
