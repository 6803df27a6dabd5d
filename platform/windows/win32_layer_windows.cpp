#include "win32_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>

// The layer keeps its own copies of the numbers so that its header needs no <windows.h>.
static_assert(win32::GWL_EXSTYLE_INDEX == GWL_EXSTYLE);
static_assert(win32::WS_EX_TOOLWINDOW_BIT == WS_EX_TOOLWINDOW);
static_assert(win32::WS_EX_APPWINDOW_BIT == WS_EX_APPWINDOW);
static_assert(win32::SWP_APPLY_STYLE_FLAGS ==
              (SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED));
static_assert(win32::WM_NCHITTEST_MESSAGE == WM_NCHITTEST);
static_assert(HIT_CAPTION == HTCAPTION && HIT_LEFT == HTLEFT && HIT_RIGHT == HTRIGHT &&
              HIT_TOP == HTTOP && HIT_TOPLEFT == HTTOPLEFT && HIT_TOPRIGHT == HTTOPRIGHT &&
              HIT_BOTTOM == HTBOTTOM && HIT_BOTTOMLEFT == HTBOTTOMLEFT &&
              HIT_BOTTOMRIGHT == HTBOTTOMRIGHT);

namespace win32 {

namespace {

using SetDpiAwarenessContextFn = BOOL(WINAPI *)(HANDLE);
using SetDpiAwarenessFn = HRESULT(WINAPI *)(int);
using SetAppUserModelIdFn = HRESULT(WINAPI *)(const wchar_t *);
using DwmFlushFn = HRESULT(WINAPI *)();

void *system_proc(const char *module, const char *name)
{
    HMODULE handle = GetModuleHandleA(module);
    // Only from the system folder, never from beside the program. The module stays loaded for
    // the life of the process, as the entry point may be called again.
    if (!handle)
        handle = LoadLibraryExA(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!handle)
        return nullptr;
    return reinterpret_cast<void *>(GetProcAddress(handle, name));
}

ProcResolver resolver = system_proc;

template <typename Function> Function find_proc(const char *module, const char *name)
{
    return reinterpret_cast<Function>(resolver(module, name));
}

void set_fault(GrabError *error, GrabFault fault, const SystemError &system = {})
{
    if (error)
        *error = {fault, system};
}

std::string utf8(const wchar_t *text, int length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, result.data(), size, nullptr, nullptr);
    return result;
}

// The system's own words for an error code, in the user's language; empty where it has none.
std::string system_message(DWORD code)
{
    wchar_t buffer[512];
    const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length =
        FormatMessageW(flags, nullptr, code, 0, buffer, DWORD(std::size(buffer)), nullptr);
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n' ||
                          buffer[length - 1] == L' '))
        --length;
    if (length == 0)
        return {};
    return utf8(buffer, int(length));
}

SystemError system_error(DWORD code)
{
    return {code, system_message(code)};
}

struct Box
{
    long long left, top, right, bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

Box virtual_desktop()
{
    const long long left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const long long top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN),
            top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

// Copies the part of the screen inside `part` into the DIB's matching place; false with the
// reason when the screen can't be read.
bool copy_from_screen(HDC screen, const Box &box, const Box &part, int width, int height,
                      std::uint32_t *pixels, GrabError *error)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // negative: top-down rows, like the caller's image
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        set_fault(error, GrabFault::NoMemory);
        return false;
    }
    const std::size_t count = std::size_t(width) * std::size_t(height);
    // What BitBlt does not reach lies beyond the desktop and stays black.
    std::memset(bits, 0, count * sizeof(std::uint32_t));

    bool ok = false;
    HDC memory = CreateCompatibleDC(screen);
    if (memory) {
        HGDIOBJ previous = SelectObject(memory, dib);
        // SRCCOPY without CAPTUREBLT: layered windows stay out of the copy.
        ok = BitBlt(memory, int(part.left - box.left), int(part.top - box.top),
                    int(part.right - part.left), int(part.bottom - part.top), screen,
                    int(part.left), int(part.top), SRCCOPY);
        if (!ok)
            set_fault(error, GrabFault::CopyFailed, system_error(GetLastError()));
        GdiFlush();
        SelectObject(memory, previous);
        DeleteDC(memory);
    } else {
        set_fault(error, GrabFault::NoCopyContext);
    }
    if (ok) {
        // A DIB pixel is 0x00RRGGBB; the desktop is opaque.
        const auto *source = static_cast<const std::uint32_t *>(bits);
        std::transform(source, source + count, pixels,
                       [](std::uint32_t pixel) { return pixel | 0xff000000u; });
    }
    DeleteObject(dib);
    return ok;
}

} // namespace

void set_proc_resolver(ProcResolver replacement)
{
    resolver = replacement ? replacement : system_proc;
}

void enable_per_monitor_dpi_awareness()
{
    const auto set_context =
        find_proc<SetDpiAwarenessContextFn>("user32.dll", "SetProcessDpiAwarenessContext");
    if (set_context) {
        // Its answer is not looked at: only a missing entry point leads to the older call.
        set_context(reinterpret_cast<HANDLE>(DPI_CONTEXT_PER_MONITOR_AWARE_V2));
        return;
    }
    const auto set_awareness = find_proc<SetDpiAwarenessFn>("shcore.dll", "SetProcessDpiAwareness");
    if (set_awareness)
        set_awareness(PROCESS_PER_MONITOR_DPI_AWARE_VALUE);
}

void set_app_user_model_id(const wchar_t *id)
{
    const auto set_id =
        find_proc<SetAppUserModelIdFn>("shell32.dll", "SetCurrentProcessExplicitAppUserModelID");
    if (set_id && id)
        set_id(id);
}

bool configure_taskbar_style(std::uintptr_t window_handle)
{
    const auto window = reinterpret_cast<HWND>(window_handle);
    if (!window || !IsWindow(window))
        return false;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE_INDEX);
    SetWindowLongPtrW(window, GWL_EXSTYLE_INDEX, taskbar_ex_style(style));
    // The window system applies a changed extended style only with SWP_FRAMECHANGED.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_APPLY_STYLE_FLAGS);
    return true;
}

bool read_nc_hit_test(const void *message, ScreenPoint *point)
{
    const auto *msg = static_cast<const MSG *>(message);
    if (!msg || msg->message != WM_NCHITTEST)
        return false;
    if (point)
        *point = decode_point_lparam(std::int64_t(msg->lParam));
    return true;
}

bool keep_size_on_dpi_change(void *message, int width, int height, std::intptr_t *result)
{
    // Both numbers are fixed by the window system; older SDK headers lack the first one.
    constexpr UINT GETDPISCALEDSIZE = 0x02E4;
    constexpr UINT DPICHANGED = 0x02E0;
    auto *msg = static_cast<MSG *>(message);
    if (!msg || !msg->lParam)
        return false;
    if (msg->message == GETDPISCALEDSIZE) {
        auto *size = reinterpret_cast<SIZE *>(msg->lParam);
        size->cx = width;
        size->cy = height;
        if (result)
            *result = TRUE;
        return true;
    }
    if (msg->message == DPICHANGED) {
        auto *rect = reinterpret_cast<RECT *>(msg->lParam);
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
    }
    return false;
}

bool grab_screen(int left, int top, int width, int height, std::uint32_t *pixels, GrabError *error)
{
    if (width <= 0 || height <= 0 || !pixels) {
        set_fault(error, GrabFault::EmptyBox);
        return false;
    }
    const Box box{left, top, (long long)left + width, (long long)top + height};
    const Box desktop = virtual_desktop();
    const Box part{std::max(box.left, desktop.left), std::max(box.top, desktop.top),
                   std::min(box.right, desktop.right), std::min(box.bottom, desktop.bottom)};
    if (part.empty()) {
        std::fill(pixels, pixels + std::size_t(width) * std::size_t(height), 0xff000000u);
        return true;
    }
    HDC screen = GetDC(nullptr);
    if (!screen) {
        set_fault(error, GrabFault::NoScreenContext);
        return false;
    }
    const bool ok = copy_from_screen(screen, box, part, width, height, pixels, error);
    ReleaseDC(nullptr, screen);
    return ok;
}

bool window_client_origin(std::uintptr_t window_handle, int *x, int *y)
{
    POINT origin{0, 0};
    if (!x || !y || !ClientToScreen(reinterpret_cast<HWND>(window_handle), &origin))
        return false;
    *x = origin.x;
    *y = origin.y;
    return true;
}

void flush_compositor()
{
    // Without the compositor (or where it can't answer) there is no frame to wait for.
    if (const auto flush = find_proc<DwmFlushFn>("dwmapi.dll", "DwmFlush"))
        flush();
}

void attach_parent_console()
{
    const auto led_somewhere = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    };
    const bool output = led_somewhere(STD_OUTPUT_HANDLE);
    const bool error = led_somewhere(STD_ERROR_HANDLE);
    if ((!output || !error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE *reopened = nullptr;
        if (!output)
            freopen_s(&reopened, "CONOUT$", "w", stdout);
        if (!error)
            freopen_s(&reopened, "CONOUT$", "w", stderr);
    }
    // A program started with no console at all has no descriptor behind stdout.
    if (const int descriptor = _fileno(stdout); descriptor >= 0)
        _setmode(descriptor, _O_BINARY);
}

bool move_file_no_replace(const wchar_t *from, const wchar_t *to, SystemError *error)
{
    if (!from || !to) {
        if (error)
            *error = system_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    // No MOVEFILE_REPLACE_EXISTING: a name that is taken makes the move fail.
    if (MoveFileExW(from, to, MOVEFILE_WRITE_THROUGH))
        return true;
    if (error)
        *error = system_error(GetLastError());
    return false;
}

} // namespace win32
