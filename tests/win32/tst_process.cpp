// Process-wide calls of the Win32 layer: DPI awareness and its fallback, the taskbar identity,
// the compositor flush and the no-replace rename.
#include "app_constants.h"
#include "win32_layer.h"

#include "check.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

namespace {

// What the faked entry points saw.
struct FakeSystem
{
    // The present flags decide whether fake_resolver offers an entry point. They default to true,
    // so a case switches off only what it wants missing.
    bool context_present = true;
    BOOL context_result = TRUE;
    bool shcore_present = true;
    bool shell32_present = true;
    bool dwmapi_present = true;
    int context_calls = 0;
    std::intptr_t context_value = 0;
    int shcore_calls = 0;
    int shcore_value = 0;
    int app_id_calls = 0;
    std::wstring app_id;
    int flush_calls = 0;
};

// Global because the fakes are plain functions and have no other way to reach the state of the
// current test.
FakeSystem fake;

BOOL WINAPI fake_set_context(HANDLE context)
{
    ++fake.context_calls;
    // The context is a small negative number dressed as a handle, so it is kept as an integer for
    // comparison.
    fake.context_value = reinterpret_cast<std::intptr_t>(context);
    // The setup chooses the answer, so a test can play a system that has the call but refuses it.
    return fake.context_result;
}

HRESULT WINAPI fake_set_awareness(int value)
{
    ++fake.shcore_calls;
    fake.shcore_value = value;
    return S_OK;
}

HRESULT WINAPI fake_set_app_id(const wchar_t *id)
{
    ++fake.app_id_calls;
    fake.app_id = id;
    return S_OK;
}

HRESULT WINAPI fake_dwm_flush()
{
    ++fake.flush_calls;
    return S_OK;
}

// Gives a fake only if module and name match exactly, in upper and lower case too, and its flag is
// set. Anything else is null, as for an export that doesn't exist.
void *fake_resolver(const char *module, const char *name)
{
    const auto is = [&](const char *m, const char *n) {
        return std::strcmp(module, m) == 0 && std::strcmp(name, n) == 0;
    };
    if (is("user32.dll", "SetProcessDpiAwarenessContext") && fake.context_present)
        return reinterpret_cast<void *>(fake_set_context);
    if (is("shcore.dll", "SetProcessDpiAwareness") && fake.shcore_present)
        return reinterpret_cast<void *>(fake_set_awareness);
    if (is("shell32.dll", "SetCurrentProcessExplicitAppUserModelID") && fake.shell32_present)
        return reinterpret_cast<void *>(fake_set_app_id);
    if (is("dwmapi.dll", "DwmFlush") && fake.dwmapi_present)
        return reinterpret_cast<void *>(fake_dwm_flush);
    return nullptr;
}

// Puts the fakes in place for one test and the system's lookup back afterwards.
struct FakedSystem
{
    explicit FakedSystem(const FakeSystem &setup)
    {
        // Replacing the whole state also resets the counters and values that an earlier test left
        // behind. It happens before the resolver is set, so no call is counted in old state.
        fake = setup;
        win32::set_proc_resolver(fake_resolver);
    }
    ~FakedSystem() { win32::set_proc_resolver(nullptr); }
};

// Fetches a function from the real system, past the fakes, or null if the module or the name is
// missing. The library is not freed, so the pointer stays valid.
template <typename Function> Function system_proc(const wchar_t *module, const char *name)
{
    HMODULE handle = LoadLibraryW(module);
    return handle
               ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(handle, name)))
               : nullptr;
}

} // namespace

CASE(dpi_awareness_fallback_order)
{
    struct Row
    {
        const char *name;
        bool context_present;
        BOOL context_result;
        bool shcore_present;
        int context_calls;
        int shcore_calls;
    };
    // The second row fixes the rule that the fallback depends on the call being present, not on
    // its answer: after a refusal shcore must not be tried. With both missing, the function must
    // simply return.
    const Row rows[] = {
        {"context call present", true, TRUE, true, 1, 0},
        {"context call present but refuses", true, FALSE, true, 1, 0},
        {"context call missing", false, TRUE, true, 0, 1},
        {"both missing", false, TRUE, false, 0, 0},
    };
    for (const Row &row : rows) {
        check::Row label(row.name);
        FakeSystem setup;
        setup.context_present = row.context_present;
        setup.context_result = row.context_result;
        setup.shcore_present = row.shcore_present;
        // Lives for one pass of the loop, so each row starts with zero calls and the real lookup
        // is back before the next.
        FakedSystem faked(setup);
        win32::enable_per_monitor_dpi_awareness();
        CHECK_EQ(fake.context_calls, row.context_calls);
        CHECK_EQ(fake.shcore_calls, row.shcore_calls);
        // The values are compared only where a call is expected; otherwise they still hold their
        // initial 0.
        if (row.context_calls > 0)
            CHECK_EQ(fake.context_value, std::intptr_t(-4));
        if (row.shcore_calls > 0)
            CHECK_EQ(fake.shcore_value, 2);
    }
}

CASE(dpi_awareness_on_the_system)
{
    // No fakes are active here, so this changes the awareness of the test process itself.
    win32::enable_per_monitor_dpi_awareness();
    using GetContext = HANDLE(WINAPI *)();
    using Awareness = int(WINAPI *)(HANDLE);
    // Looked up at run time: on a system without these functions the program still starts and the
    // check below reports it.
    const auto get_context = system_proc<GetContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
    const auto awareness =
        system_proc<Awareness>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    CHECK(get_context && awareness);
    if (get_context && awareness)
        CHECK_EQ(awareness(get_context()), 2); // DPI_AWARENESS_PER_MONITOR_AWARE
}

CASE(app_user_model_id)
{
    {
        // The empty braces give a default FakeSystem, with all entry points present.
        FakedSystem faked({});
        win32::set_app_user_model_id(APP_USER_MODEL_ID);
        CHECK_EQ(fake.app_id_calls, 1);
        CHECK(fake.app_id == L"Morvessa.Quendrix");
    }
    {
        FakeSystem missing;
        missing.shell32_present = false;
        FakedSystem faked(missing);
        win32::set_app_user_model_id(APP_USER_MODEL_ID); // must not crash
        CHECK_EQ(fake.app_id_calls, 0);
    }
    // Both fakes are out of scope by now, so this call reaches the system's own shell32.
    win32::set_app_user_model_id(APP_USER_MODEL_ID);
    using GetId = HRESULT(WINAPI *)(wchar_t **);
    const auto get_id =
        system_proc<GetId>(L"shell32.dll", "GetCurrentProcessExplicitAppUserModelID");
    CHECK(get_id);
    wchar_t *id = nullptr;
    // If the getter is missing, a failure code takes its place, so that a null pointer is never
    // called and the code below takes its other branch.
    const HRESULT answer = get_id ? get_id(&id) : E_NOTIMPL;
    if (SUCCEEDED(answer) && id) {
        CHECK(std::wstring(id) == L"Morvessa.Quendrix");
        // The system allocates the string for the caller, who must release it with this function.
        CoTaskMemFree(id);
    } else {
        // wine 8 accepts the identity but keeps none to read back.
        std::printf("    the system does not report the identity back (0x%08lx)\n", answer);
    }
}

CASE(compositor_flush)
{
    {
        // The scope ends the fake before the next part installs its own; nested, the inner
        // destructor would drop the resolver for both.
        FakedSystem faked({});
        win32::flush_compositor();
        CHECK_EQ(fake.flush_calls, 1);
    }
    {
        FakeSystem missing;
        missing.dwmapi_present = false;
        FakedSystem faked(missing);
        win32::flush_compositor(); // nothing to wait for, and no crash
        CHECK_EQ(fake.flush_calls, 0);
    }
    win32::flush_compositor(); // the real one returns, whatever it answers
}

namespace {

void write_file(const std::filesystem::path &path, const std::string &content)
{
    // The temporary stream closes the file at the end of the statement, so the content is on disk
    // before the file is moved.
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened gives an empty string, which then fails the comparison in the
    // test.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

CASE(move_file_never_replaces)
{
    // The process id keeps test programs that run at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quendrix-move-" + std::to_string(GetCurrentProcessId()));
    // Ids are reused, so a folder left by an earlier run could otherwise bring in files that make
    // a free name taken.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    struct Row
    {
        const char *name;
        const wchar_t *target;
        bool target_exists;
    };
    const Row rows[] = {
        {"free name", L"20260101_120000.png", false},
        {"free name, not ASCII", L"保存_001.png", false},
        {"taken name", L"20260101_120000_001.png", true},
    };
    for (const Row &row : rows) {
        check::Row label(row.name);
        const auto from = folder / L"partial.tmp";
        const auto to = folder / row.target;
        // Source and target get different contents, so reading a file afterwards shows which of
        // the two it is.
        write_file(from, "new");
        if (row.target_exists)
            write_file(to, "old");
        win32::SystemError error;
        const bool moved = win32::move_file_no_replace(from.c_str(), to.c_str(), &error);
        CHECK_EQ(moved, !row.target_exists);
        if (row.target_exists) {
            // A refused move must lose nothing: the target keeps its old content and the source
            // stays where it was.
            CHECK_EQ(read_file(to), std::string("old"));
            CHECK_EQ(read_file(from), std::string("new"));
            // Either code is accepted as the answer for a taken name.
            CHECK(error.code == ERROR_ALREADY_EXISTS || error.code == ERROR_FILE_EXISTS);
            CHECK(!error.text.empty()); // the system's own words
            std::printf("    refusal reads: %s\n", error.text.c_str());
        } else {
            CHECK_EQ(read_file(to), std::string("new"));
            CHECK(!std::filesystem::exists(from));
            // Success must leave the error as it was constructed, with code 0 and no text.
            CHECK(error.code == 0 && error.text.empty());
        }
        // After a refusal the source is still there and has to go before the next row. After a
        // successful move there is nothing to remove, which is not an error for remove.
        std::filesystem::remove(from);
    }
    {
        check::Row label("missing source");
        win32::SystemError error;
        const auto to = folder / L"never.png";
        // Fails for a different reason than a taken name, so only a non-zero code and some text
        // are required, and no target may appear.
        CHECK(!win32::move_file_no_replace((folder / L"missing.tmp").c_str(), to.c_str(), &error));
        CHECK(error.code != 0);
        CHECK(!error.text.empty());
        CHECK(!std::filesystem::exists(to));
    }
    std::filesystem::remove_all(folder);
}
