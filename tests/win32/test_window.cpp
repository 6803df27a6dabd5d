/*
 * Creates a popup window whose pixels are known in advance and records some of the messages it
 * gets. The constructor fills the pattern, creates the window and stores its own address in the
 * window's user data, where window_proc finds it to paint, answer hit tests and keep its records.
 * Messages sent during creation come before that address is set and get no special treatment.
 * Posted messages are handled only while the queue is pumped, which the constructor and destructor
 * do themselves.
 */
#include "app_constants.h"
#include "edges.h"
#include "win32_layer.h"

#include "test_window.h"

namespace {

const wchar_t *const CLASS_NAME = L"QuendrixWineTestWindow";

TestWindow *window_of(HWND handle)
{
    return reinterpret_cast<TestWindow *>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

void paint(HWND handle, const TestWindow &window)
{
    PAINTSTRUCT paint_struct;
    // BeginPaint also validates the update region. Without it WM_PAINT would keep coming and
    // pump_messages would never find the queue empty.
    HDC dc = BeginPaint(handle, &paint_struct);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = window.width;
    // A negative height means top row first, the order of pattern; a positive one would paint it
    // upside down.
    info.bmiHeader.biHeight = -window.height;
    info.bmiHeader.biPlanes = 1;
    // One 32-bit word per pixel, so rows need no padding at any width.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, window.width, window.height, 0, 0, 0, window.height,
                      window.pattern.data(), &info, DIB_RGB_COLORS);
    EndPaint(handle, &paint_struct);
}

LRESULT CALLBACK window_proc(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    TestWindow *window = window_of(handle);
    // The frame's answer: the message read by the layer, the edges and codes of edges.h.
    const MSG msg{handle, message, wparam, lparam, 0, {}};
    ScreenPoint point;
    if (window && win32::read_nc_hit_test(&msg, &point)) {
        // The point is in screen coordinates, but the edges count from the window's corner: x = 40
        // on a window at 37 becomes 3.
        RECT rect;
        GetWindowRect(handle, &rect);
        return hit_code(hit_test_edges(point.x - rect.left, point.y - rect.top,
                                       rect.right - rect.left, rect.bottom - rect.top,
                                       RESIZE_MARGIN));
    }
    // Only noted: these messages still go on to DefWindowProcW below.
    if (window && message == WM_NCCALCSIZE)
        ++window->calc_size_messages;
    if (window && message == WM_WINDOWPOSCHANGING)
        window->last_pos_flags = reinterpret_cast<const WINDOWPOS *>(lparam)->flags;
    if (window && message == WM_PAINT) {
        paint(handle, *window);
        return 0;
    }
    // Claims the background as erased, since paint covers the client area.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(handle, message, wparam, lparam);
}

void register_class()
{
    // Registering the same name twice fails, so it happens once per process. After a failure the
    // flag stays false and the next window tries again.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = CLASS_NAME;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    registered = RegisterClassW(&window_class) != 0;
}

} // namespace

std::uint32_t pattern_colour(int x, int y)
{
    const std::uint32_t red = std::uint32_t(x) & 0xff;
    const std::uint32_t green = std::uint32_t(y) & 0xff;
    // Blue mixes both coordinates. At (1, 2) it is 31 + 34 + 5 = 70, so the colour is 0x010246.
    const std::uint32_t blue = std::uint32_t(x * 31 + y * 17 + 5) & 0xff;
    return red << 16 | green << 8 | blue;
}

TestWindow::TestWindow(int left, int top, int width, int height, DWORD ex_style)
    : width(width), height(height), pattern(std::size_t(width) * std::size_t(height))
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pattern[std::size_t(y) * std::size_t(width) + std::size_t(x)] = pattern_colour(x, y);
    register_class();
    handle = CreateWindowExW(ex_style, CLASS_NAME, L"Quendrix wine test", WS_POPUP, left, top,
                             width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The object still exists after a failed creation; callers must ask created() before using the
    // window.
    if (!handle)
        return;
    // Must come before the window is shown, or its first WM_PAINT would find no pattern to paint.
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ShowWindow(handle, SW_SHOWNOACTIVATE);
    UpdateWindow(handle);
    pump_messages();
}

TestWindow::~TestWindow()
{
    // Destroying the window sends it messages while the members that window_proc uses are still
    // alive.
    if (handle)
        DestroyWindow(handle);
    pump_messages();
}

RECT TestWindow::rect() const
{
    // Stays all zero if the window doesn't exist.
    RECT rect{};
    GetWindowRect(handle, &rect);
    return rect;
}

void pump_messages()
{
    MSG msg;
    // The null handle takes messages for all windows of this thread, not just one.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
