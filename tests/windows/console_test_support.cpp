/*
 * Runs a program in a fresh console or with none at all, and collects what it showed and how it
 * ended. The console run swaps this process's console for a new one, hands its input and screen to
 * the child, waits, reads the rows back and then restores the saved standard handles. The other
 * run polls for the child's message box, reads it, presses OK and waits. Both pair a successful
 * start with one finish, which closes the process handles. A console belongs to the whole process,
 * so runs must not overlap.
 */
#include "console_test_support.h"

#include <QDeadlineTimer>
#include <QThread>

#include <string>

#include <windows.h>

namespace {

// Applies to each wait separately: a run without a console can poll for this long and then wait as
// long again in finish.
constexpr int TIMEOUT_MS = 60000;
constexpr SHORT CONSOLE_COLUMNS = 300;

// A Unicode environment block: NAME=value entries, each ended by a NUL, and a NUL at the end.
std::wstring environment_block(const QProcessEnvironment &environment)
{
    // With the entries A=1 and B=2 the block is A=1, NUL, B=2, NUL, NUL. The NULs are appended as
    // characters because a wstring may contain them.
    std::wstring block;
    for (const QString &entry : environment.toStringList()) {
        block += entry.toStdWString();
        block += L'\0';
    }
    block += L'\0';
    return block;
}

bool start(const QString &command_line, const QString &folder,
           const QProcessEnvironment &environment, STARTUPINFOW *startup, bool inherit,
           PROCESS_INFORMATION *process)
{
    // CreateProcessW may write into the command line, so it needs a modifiable copy and not a
    // constant string.
    std::wstring line = command_line.toStdWString();
    std::wstring block = environment_block(environment);
    const std::wstring directory = folder.toStdWString();
    // With no application name, the program is taken from the start of the line, so a path with
    // blanks has to be quoted there. The Unicode flag must go with the wide block, and a null
    // directory makes the child start in this process's current one.
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit,
                          CREATE_UNICODE_ENVIRONMENT, block.data(),
                          directory.empty() ? nullptr : directory.c_str(), startup, process);
}

void finish(PROCESS_INFORMATION *process, bool *finished, int *exit_code)
{
    *finished = WaitForSingleObject(process->hProcess, TIMEOUT_MS) == WAIT_OBJECT_0;
    // A program may also end with 99 by itself, so a timeout is told by finished and not by the
    // exit code.
    if (!*finished)
        TerminateProcess(process->hProcess, 99);
    DWORD code = 0;
    GetExitCodeProcess(process->hProcess, &code);
    *exit_code = int(code);
    CloseHandle(process->hThread);
    CloseHandle(process->hProcess);
}

HANDLE open_console(const wchar_t *name)
{
    // The TRUE makes the handles inheritable; without it the child could not use them as its
    // standard streams, even when started with inherit set.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inheritable, OPEN_EXISTING, 0, nullptr);
}

QString console_rows(HANDLE output)
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(output, &info))
        return QStringLiteral("(the console could not be read)");
    QString shown;
    std::wstring row(std::size_t(info.dwSize.X), L' ');
    // The cursor's own row is left out: with the cursor on row 3, rows 0 to 2 are read. Text that
    // the program did not end with a line end is therefore not part of the result.
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(output, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        QString line = QString::fromWCharArray(row.data(), int(read));
        // The console pads each row with blanks, so blanks printed at the end of a line can't be
        // told from the padding and go too.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        shown += line + QLatin1Char('\n');
    }
    return shown;
}

struct BoxSearch
{
    DWORD process;
    HWND box = nullptr;
};

HWND message_box_of(DWORD process)
{
    BoxSearch search{process};
    // The lambda captures nothing, as a Win32 callback requires, and reaches the search through
    // the LPARAM. Returning FALSE stops the enumeration at the first match; without a match, box
    // stays null.
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto *search = reinterpret_cast<BoxSearch *>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t class_name[16] = {};
            GetClassNameW(window, class_name, 16);
            // #32770 is the window class of system dialogs, message boxes among them, so another
            // visible dialog of the same process would match as well. A class name too long for
            // the buffer is cut to 15 characters and can't equal this one.
            if (owner != search->process || !IsWindowVisible(window) ||
                std::wstring(class_name) != L"#32770")
                return TRUE;
            search->box = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.box;
}

QString window_text(HWND window)
{
    // One character more than the length makes room for the NUL that GetWindowTextW writes; the
    // count it returns leaves that NUL out.
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = GetWindowTextW(window, text.data(), int(text.size()));
    return QString::fromWCharArray(text.data(), length);
}

// A message box's text is its longest static text (the other holds the icon).
QString box_text(HWND box)
{
    QString longest;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t class_name[16] = {};
        GetClassNameW(child, class_name, 16);
        const QString text = window_text(child);
        if (std::wstring(class_name) == L"Static" && text.size() > longest.size())
            longest = text;
    }
    return longest;
}

} // namespace

ConsoleRun run_in_new_console(const QString &command_line, const QString &folder,
                              const QProcessEnvironment &environment)
{
    ConsoleRun run;
    // AllocConsole makes the new console this process's standard streams as well; the test's
    // own output goes on through the C runtime, which keeps its handles.
    const HANDLE saved[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                             GetStdHandle(STD_ERROR_HANDLE)};
    // A process can have only one console, and AllocConsole fails while it is still attached to
    // another.
    FreeConsole();
    if (!AllocConsole()) {
        run.shown = QStringLiteral("(no console could be made)");
        return run;
    }
    const HANDLE input = open_console(L"CONIN$");
    const HANDLE output = open_console(L"CONOUT$");
    // Wide enough that no line breaks.
    SetConsoleScreenBufferSize(output, COORD{CONSOLE_COLUMNS, 200});
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process{};
    if (start(command_line, folder, environment, &startup, true, &process)) {
        // The rows are read after the program has ended or been killed, so its output is complete,
        // and before FreeConsole, which may take the screen buffer away. A timed-out run still
        // returns what it had shown.
        finish(&process, &run.finished, &run.exit_code);
        run.shown = console_rows(output);
    } else {
        run.shown = QStringLiteral("(not started: error %1)").arg(GetLastError());
    }
    CloseHandle(input);
    CloseHandle(output);
    FreeConsole();
    // Comes after FreeConsole so that later calls of GetStdHandle get the earlier handles again
    // and not those of the console just left.
    SetStdHandle(STD_INPUT_HANDLE, saved[0]);
    SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
    SetStdHandle(STD_ERROR_HANDLE, saved[2]);
    return run;
}

BoxRun run_without_console(const QString &command_line, const QProcessEnvironment &environment)
{
    BoxRun run;
    // The program would attach to this process's console: there must be none.
    FreeConsole();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES; // and all three of them null
    PROCESS_INFORMATION process{};
    // The run keeps its defaults here, so a failed start shows as not finished with exit code -1.
    if (!start(command_line, QString(), environment, &startup, false, &process))
        return run;
    const QDeadlineTimer deadline(TIMEOUT_MS);
    // A wait of 0 ms only asks whether the process still runs, so the loop ends on its exit, on a
    // box or on the deadline.
    while (!deadline.hasExpired() && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        if (const HWND box = message_box_of(process.dwProcessId)) {
            run.box_shown = true;
            run.box_title = window_text(box);
            run.box_text = box_text(box);
            // Posted only after the texts are read, since the box goes away once it is answered.
            // Posting does not wait for the other process. Only this first box is answered: a
            // second would hold the program until finish ends it.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            break;
        }
        QThread::msleep(50);
    }
    finish(&process, &run.finished, &run.exit_code);
    return run;
}

bool end_process(qint64 id)
{
    // SYNCHRONIZE is needed for the wait below: TerminateProcess can return before the process is
    // gone.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, DWORD(id));
    if (!process)
        return false;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, TIMEOUT_MS);
    CloseHandle(process);
    return true;
}
