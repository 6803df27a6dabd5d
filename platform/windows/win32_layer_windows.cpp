#include "win32_layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <future>
#include <iterator>
#include <string>
#include <thread>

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

// A shell folder's identifier, laid out as the system's GUID; the Pictures folder's is fixed.
struct FolderId
{
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
constexpr FolderId PICTURES_FOLDER{
    0x33e28130, 0x4e1e, 0x4676, {0x83, 0x5a, 0x98, 0x39, 0x5c, 0x3b, 0xc3, 0xbb}};
// Only the path, not whether it is there: an offline share must not hold up the start.
constexpr DWORD KNOWN_FOLDER_DONT_VERIFY = 0x4000;
using KnownFolderPathFn = HRESULT(WINAPI *)(const FolderId *, DWORD, HANDLE, wchar_t **);
using TaskMemFreeFn = void(WINAPI *)(void *);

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

namespace {

// The C runtime's handle behind the stream: attach_parent_console reopens the streams on the
// console, which GetStdHandle does not follow.
HANDLE stream_handle(StandardStream stream)
{
    const int descriptor = _fileno(stream == StandardStream::Output ? stdout : stderr);
    if (descriptor < 0)
        return INVALID_HANDLE_VALUE;
    const intptr_t handle = _get_osfhandle(descriptor);
    // -2 is the runtime's mark of a stream that a program without a console was given none for.
    if (handle == 0 || handle == -2)
        return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(handle);
}

// Where this process's arguments start in its command line: past the program name, which the
// system's rule ends at the closing quote or else at the first blank.
const wchar_t *arguments_after_program_name(const wchar_t *command_line)
{
    const wchar_t *at = command_line;
    if (*at == L'"') {
        ++at;
        while (*at && *at != L'"')
            ++at;
        if (*at)
            ++at;
    } else {
        while (*at && *at != L' ' && *at != L'\t')
            ++at;
    }
    return at;
}

} // namespace

bool stream_is_open(StandardStream stream)
{
    return stream_handle(stream) != INVALID_HANDLE_VALUE;
}

bool write_console(StandardStream stream, const char16_t *text, std::size_t length)
{
    const HANDLE handle = stream_handle(stream);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return false;
    // Whatever the runtime holds back goes first, so that the order stays.
    std::fflush(stream == StandardStream::Output ? stdout : stderr);
    const auto *units = reinterpret_cast<const wchar_t *>(text);
    while (length > 0) {
        // A console takes a bounded amount in one call. One that refuses gets nothing else
        // either: 8-bit text would only come out garbled.
        const DWORD chunk = DWORD(std::min<std::size_t>(length, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(handle, units, chunk, &written, nullptr) || written == 0)
            break;
        units += written;
        length -= written;
    }
    return true;
}

void show_message_box(const char16_t *title, const char16_t *text, bool error)
{
    MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text),
                reinterpret_cast<const wchar_t *>(title),
                MB_OK | MB_SETFOREGROUND | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

bool start_program_beside(const wchar_t *file_name, SystemError *error)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) {
            if (error)
                *error = system_error(GetLastError());
            return false;
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.erase(path.find_last_of(L"\\/") + 1);
    path += file_name;
    std::wstring command_line = L'"' + path + L'"';
    command_line += arguments_after_program_name(GetCommandLineW());

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        if (error)
            *error = system_error(GetLastError());
        return false;
    }
    // The new program's frame takes the focus, as it would if the user had started it.
    AllowSetForegroundWindow(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

namespace {

// The thread that holds the keyboard hook, and its id for the message that ends it; the window
// whose keys pass, set before the thread starts.
std::thread keyboard_thread;
DWORD keyboard_thread_id = 0;
HWND keys_let_through = nullptr;

LRESULT CALLBACK swallow_key(int code, WPARAM wparam, LPARAM lparam)
{
    // Nonzero: the key goes to no window at all.
    if (code == HC_ACTION && GetForegroundWindow() != keys_let_through)
        return 1;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

} // namespace

bool hold_keyboard(std::uintptr_t let_through)
{
    if (keyboard_thread.joinable())
        return true;
    keys_let_through = reinterpret_cast<HWND>(let_through);
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    keyboard_thread = std::thread([&started] {
        MSG message;
        // The thread's message queue, before anyone can post the end to it.
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        const HHOOK hook =
            SetWindowsHookExW(WH_KEYBOARD_LL, swallow_key, GetModuleHandleW(nullptr), 0);
        started.set_value(hook ? GetCurrentThreadId() : 0);
        if (!hook)
            return;
        // The hook is called from here, between the messages this thread waits for.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        }
        UnhookWindowsHookEx(hook);
    });
    keyboard_thread_id = id.get();
    if (keyboard_thread_id == 0) {
        keyboard_thread.join();
        return false;
    }
    return true;
}

void release_keyboard()
{
    if (!keyboard_thread.joinable())
        return;
    PostThreadMessageW(keyboard_thread_id, WM_QUIT, 0, 0);
    keyboard_thread.join();
    keyboard_thread_id = 0;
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

std::wstring pictures_folder()
{
    const auto folder_path = find_proc<KnownFolderPathFn>("shell32.dll", "SHGetKnownFolderPath");
    const auto free_memory = find_proc<TaskMemFreeFn>("ole32.dll", "CoTaskMemFree");
    if (!folder_path || !free_memory)
        return {};
    wchar_t *path = nullptr;
    const HRESULT result = folder_path(&PICTURES_FOLDER, KNOWN_FOLDER_DONT_VERIFY, nullptr, &path);
    std::wstring folder = SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
    // The shell's memory is handed back even when the call failed.
    free_memory(path);
    return folder;
}

unsigned long session_id()
{
    DWORD session = 0;
    return ProcessIdToSessionId(GetCurrentProcessId(), &session) ? session : 0;
}

std::uintptr_t open_named_event(const wchar_t *name, bool *existed)
{
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, name);
    const bool was_there = event && GetLastError() == ERROR_ALREADY_EXISTS;
    if (existed)
        *existed = was_there;
    return reinterpret_cast<std::uintptr_t>(event);
}

bool signal_event(std::uintptr_t event)
{
    return event && SetEvent(reinterpret_cast<HANDLE>(event));
}

void close_handle(std::uintptr_t handle)
{
    if (handle)
        CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void allow_foreground_handover()
{
    AllowSetForegroundWindow(ASFW_ANY);
}

} // namespace win32
