/*
 * Gives the tests plain Qt values for what Win32 reports on the registry, windows, processes and
 * the screen, and sends mouse and key input. The functions keep no state between calls and release
 * the handles they open before they return. Input acts on the desktop's one cursor and its
 * foreground window, so a test has to bring its window forward before it presses keys. Win32
 * rectangles, whose right and bottom edges lie just outside, are converted to QRect, whose corners
 * lie inside.
 */
#include "win32_test_support.h"

#include <QDir>

#include <vector>

#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

namespace {

std::wstring wide(const QString &text)
{
    return text.toStdWString();
}

INPUT mouse_input(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    return input;
}

void move_to(QPoint screen)
{
    // SetCursorPos places the cursor; the input event after it, a move by 0,0, sends a mouse move
    // through the input queue as well. The pause leaves the window under the cursor time to handle
    // it.
    SetCursorPos(screen.x(), screen.y());
    INPUT input = mouse_input(MOUSEEVENTF_MOVE);
    SendInput(1, &input, sizeof(input));
    Sleep(50);
}

void left_click()
{
    // The events carry no position and act where the cursor is, so move_to has to come first. Sent
    // in one call, press and release can't have other input between them.
    INPUT inputs[2] = {mouse_input(MOUSEEVENTF_LEFTDOWN), mouse_input(MOUSEEVENTF_LEFTUP)};
    SendInput(2, inputs, sizeof(INPUT));
}

} // namespace

std::intptr_t screen_point_lparam(QPoint point, bool sign_extended)
{
    // Each half is cut to 16 bits before packing, so a negative x can't spill into y. The point
    // -10,-2 gives FFF6 and FFFE, packed as FFFEFFF6. Sign-extended to 64 bits that is
    // FFFFFFFFFFFEFFF6, otherwise 00000000FFFEFFF6; the sign of y alone decides whether the two
    // forms differ.
    const auto low = std::uint16_t(std::int16_t(point.x()));
    const auto high = std::uint16_t(std::int16_t(point.y()));
    const std::uint32_t packed = std::uint32_t(low) | (std::uint32_t(high) << 16);
    return sign_extended ? std::intptr_t(std::int32_t(packed)) : std::intptr_t(packed);
}

QVariant registry_value(const QString &key, const QString &name)
{
    DWORD type = 0;
    DWORD size = 0;
    // Asked without a buffer, the call gives just the size in bytes; the second call fetches the
    // data.
    if (RegGetValueW(HKEY_CURRENT_USER, wide(key).c_str(), wide(name).c_str(), RRF_RT_ANY, &type,
                     nullptr, &size) != ERROR_SUCCESS)
        return QVariant();
    // The two extra bytes are one zero wchar_t, an end for the text beyond what the second call
    // may write.
    std::vector<unsigned char> data(size + 2, 0);
    if (RegGetValueW(HKEY_CURRENT_USER, wide(key).c_str(), wide(name).c_str(), RRF_RT_ANY, &type,
                     data.data(), &size) != ERROR_SUCCESS)
        return QVariant();
    // A DWORD above 7FFFFFFF comes out negative: FFFFFFFF reads as -1.
    if (type == REG_DWORD)
        return QVariant(int(*reinterpret_cast<const DWORD *>(data.data())));
    if (type == REG_SZ)
        return QVariant(QString::fromWCharArray(reinterpret_cast<const wchar_t *>(data.data())));
    return QVariant();
}

bool set_registry_text(const QString &key, const QString &name, const QString &text)
{
    const std::wstring value = wide(text);
    // The size counts bytes and includes the closing null: "ab" is stored as (2 + 1) * 2 = 6
    // bytes.
    return RegSetKeyValueW(HKEY_CURRENT_USER, wide(key).c_str(), wide(name).c_str(), REG_SZ,
                           value.c_str(),
                           DWORD((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool delete_registry_key(const QString &key)
{
    const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, wide(key).c_str());
    // A key that is already gone counts as deleted, so a test can clear it without knowing whether
    // it exists.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

void click_at(QPoint screen)
{
    move_to(screen);
    left_click();
    Sleep(100);
}

void double_click_at(QPoint screen)
{
    move_to(screen);
    left_click();
    // Short enough to stay within Windows' default double-click time of 500 ms; the cursor isn't
    // moved in between, so both clicks hit the same point.
    Sleep(80);
    left_click();
    Sleep(100);
}

void press_key(unsigned short virtual_key)
{
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = virtual_key;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

QList<TopWindow> visible_windows_of(qint64 process_id)
{
    struct Search
    {
        DWORD process;
        QList<TopWindow> found;
    } search{DWORD(process_id), {}};
    // A lambda passed as a C callback can't capture, so the search travels through the LPARAM.
    // Returning TRUE goes on to the next window; FALSE would end the enumeration early.
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto *search = reinterpret_cast<Search *>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != search->process || !IsWindowVisible(window))
                return TRUE;
            // Titles longer than 255 characters are cut.
            wchar_t title[256] = {};
            GetWindowTextW(window, title, 256);
            RECT rect{};
            GetWindowRect(window, &rect);
            // The right and bottom edges are exclusive in a RECT, inclusive in QRect's corners:
            // left 0 and right 100 become columns 0 to 99, a width of 100.
            search->found.append(
                {std::uintptr_t(window), QString::fromWCharArray(title),
                 QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1))});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool is_foreground(std::uintptr_t window)
{
    return GetForegroundWindow() == reinterpret_cast<HWND>(window);
}

bool bring_to_front(std::uintptr_t window)
{
    // Windows may refuse to change the foreground window, and the result is then false.
    return SetForegroundWindow(reinterpret_cast<HWND>(window));
}

bool is_maximized(std::uintptr_t window)
{
    return IsZoomed(reinterpret_cast<HWND>(window));
}

QList<RunningProcess> running_processes()
{
    QList<RunningProcess> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return processes;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        processes.append({qint64(entry.th32ProcessID), qint64(entry.th32ParentProcessID),
                          QString::fromWCharArray(entry.szExeFile)});
    CloseHandle(snapshot);
    return processes;
}

QStringList loaded_modules(qint64 process_id)
{
    QStringList paths;
    HANDLE process =
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, DWORD(process_id));
    // A process that has ended or can't be opened gives an empty list.
    if (!process)
        return paths;
    HMODULE modules[512];
    DWORD needed = 0;
    if (EnumProcessModules(process, modules, sizeof(modules), &needed)) {
        // The needed size covers all modules, even those that didn't fit: 4800 bytes of 8-byte
        // handles are 600 modules, of which the first 512 are read.
        const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), 512);
        for (DWORD i = 0; i < count; ++i) {
            wchar_t path[MAX_PATH] = {};
            if (GetModuleFileNameExW(process, modules[i], path, MAX_PATH))
                paths.append(QDir::fromNativeSeparators(QString::fromWCharArray(path)));
        }
    }
    CloseHandle(process);
    return paths;
}

QImage screen_pixels(const QRect &box)
{
    QImage image(box.size(), QImage::Format_RGB32);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, box.width(), box.height());
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, box.width(), box.height(), screen, box.x(), box.y(), SRCCOPY);
    // GetDIBits needs the bitmap selected out of the device context, and so does deleting it.
    SelectObject(memory, previous);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = box.width();
    // A negative height asks for the top row first, as QImage stores its rows; a positive one
    // would turn the picture upside down. With 32 bits per pixel the rows need no padding, so they
    // fit the image's memory directly.
    header.bmiHeader.biHeight = -box.height();
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, UINT(box.height()), image.bits(), &header, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

QRect work_area()
{
    RECT rect{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    return QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}
