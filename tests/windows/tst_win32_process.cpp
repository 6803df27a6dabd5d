/*
 * Checks the layer's process-wide calls twice over: against faked entry points and against the
 * real system. For the faked tests, fake_the_system fills the shared record fake and installs
 * fake_resolver, the layer call runs, and the test reads the counts and arguments that the fakes
 * left in the record. cleanup puts the real lookup back after each test, which the system tests
 * rely on. The fakes only record, so the process's own DPI awareness is still untouched when
 * dpi_awareness_on_the_system reads it.
 */
#include <QDir>
#include <QTest>

#include <cstring>
#include <string>

#include <windows.h>

#include "app_constants.h"
#include "win32_layer.h"

// The Win32 layer's process-wide calls: the DPI awareness and its fallback, the taskbar
// identity and the compositor flush, each with its entry point present and missing (faked
// through the layer's lookup) and once on the system.
// No application object: Qt's windows platform sets the process's DPI awareness itself, which
// would hide whether the layer's call took effect.
class TestWin32Process : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void dpi_awareness_fallback_data();
    void dpi_awareness_fallback();
    void optional_entry_points_data();
    void optional_entry_points();
    void dpi_awareness_on_the_system();
    void app_user_model_id_on_the_system();
    void compositor_flush_from_the_system_folder();
};

namespace {

// Which faked entry points exist, and what they were called with.
struct FakeSystem
{
    // The present flags decide what fake_resolver hands out. By default everything exists and
    // succeeds, so a test sets only what it wants to differ.
    bool context_present = true;
    // Apart from the flag above, because a call that refuses and a call that is missing are
    // different cases.
    BOOL context_result = TRUE;
    bool shcore_present = true;
    bool shell32_present = true;
    bool dwmapi_present = true;
    int context_calls = 0;
    // Kept as a number: the DPI contexts are small negative pseudo-handles, compared by value.
    std::intptr_t context_value = 0;
    int shcore_calls = 0;
    int shcore_value = 0;
    int app_id_calls = 0;
    std::wstring app_id;
    int flush_calls = 0;
};

// Global because the fakes have the signatures of the system calls, with no parameter that could
// carry a test's own state.
FakeSystem fake;

// WINAPI and the parameters must match the real entry point, since the layer gets this function as
// an untyped pointer.
BOOL WINAPI fake_set_context(HANDLE context)
{
    ++fake.context_calls;
    fake.context_value = reinterpret_cast<std::intptr_t>(context);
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
    // Copied, so the test can compare it after the layer's call has returned.
    fake.app_id = id;
    return S_OK;
}

HRESULT WINAPI fake_dwm_flush()
{
    ++fake.flush_calls;
    return S_OK;
}

// Stands in for the layer's lookup. The DLL and the function must both match exactly, so a right
// name asked of the wrong DLL looks like a missing entry point.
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

void fake_the_system(const FakeSystem &setup)
{
    // The whole record is replaced, which also sets the counters back to 0 for each data row.
    fake = setup;
    win32::set_proc_resolver(fake_resolver);
}

// The library is not freed again, so the returned function stays callable. A missing library or a
// missing function both give null.
template <typename Function> Function system_proc(const wchar_t *module, const char *name)
{
    HMODULE handle = LoadLibraryW(module);
    return handle
               ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(handle, name)))
               : nullptr;
}

// DPI_AWARENESS of the calling thread: 0 unaware, 1 system, 2 per monitor; -1 unknown.
int thread_dpi_awareness()
{
    using GetContext = HANDLE(WINAPI *)();
    using Awareness = int(WINAPI *)(HANDLE);
    // Looked up at run time, so the test program still starts on a Windows that lacks these calls.
    const auto get_context = system_proc<GetContext>(L"user32.dll", "GetThreadDpiAwarenessContext");
    const auto awareness =
        system_proc<Awareness>(L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    return get_context && awareness ? awareness(get_context()) : -1;
}

// GetModuleHandleW finds a module that is already loaded and loads none, so an empty result shows
// that nothing has brought the DLL in. system_proc would load it and spoil that check.
QString module_path(const wchar_t *module)
{
    const HMODULE handle = GetModuleHandleW(module);
    wchar_t path[MAX_PATH] = {};
    if (!handle || !GetModuleFileNameW(handle, path, MAX_PATH))
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(path));
}

} // namespace

void TestWin32Process::cleanup()
{
    // The system's own lookup again, whatever a test faked.
    win32::set_proc_resolver(nullptr);
}

// The first three columns set up the fakes, the last two are the calls expected of the layer.
void TestWin32Process::dpi_awareness_fallback_data()
{
    QTest::addColumn<bool>("context_present");
    QTest::addColumn<bool>("context_result");
    QTest::addColumn<bool>("shcore_present");
    QTest::addColumn<int>("context_calls");
    QTest::addColumn<int>("shcore_calls");
    QTest::newRow("context call present") << true << true << true << 1 << 0;
    // Only a missing entry point leads to the older call, not a refusal.
    QTest::newRow("context call present but refuses") << true << false << true << 1 << 0;
    // context_result plays no part in this row and the next: the fake that would return it is not
    // handed out.
    QTest::newRow("context call missing") << false << true << true << 0 << 1;
    QTest::newRow("both missing") << false << true << false << 0 << 0;
}

void TestWin32Process::dpi_awareness_fallback()
{
    QFETCH(bool, context_present);
    QFETCH(bool, context_result);
    QFETCH(bool, shcore_present);
    QFETCH(int, context_calls);
    QFETCH(int, shcore_calls);
    FakeSystem setup;
    setup.context_present = context_present;
    setup.context_result = context_result ? TRUE : FALSE;
    setup.shcore_present = shcore_present;
    fake_the_system(setup);

    win32::enable_per_monitor_dpi_awareness();
    QCOMPARE(fake.context_calls, context_calls);
    QCOMPARE(fake.shcore_calls, shcore_calls);
    // The argument is checked only after an expected call; otherwise the field still holds its
    // initial 0.
    if (context_calls > 0)
        QCOMPARE(fake.context_value,
                 std::intptr_t(-4)); // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (shcore_calls > 0)
        QCOMPARE(fake.shcore_value, 2); // PROCESS_PER_MONITOR_DPI_AWARE
}

// The call column picks the layer function, so both run through the same test body.
void TestWin32Process::optional_entry_points_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("present");
    QTest::newRow("taskbar identity") << QStringLiteral("app id") << true;
    QTest::newRow("taskbar identity, missing") << QStringLiteral("app id") << false;
    QTest::newRow("compositor flush") << QStringLiteral("flush") << true;
    QTest::newRow("compositor flush, missing") << QStringLiteral("flush") << false;
}

void TestWin32Process::optional_entry_points()
{
    QFETCH(QString, call);
    QFETCH(bool, present);
    FakeSystem setup;
    // Both flags follow the row, though each row makes just one of the two calls.
    setup.shell32_present = present;
    setup.dwmapi_present = present;
    fake_the_system(setup);

    // A missing entry point is skipped without a crash.
    if (call == QLatin1String("app id")) {
        win32::set_app_user_model_id(APP_USER_MODEL_ID);
        QCOMPARE(fake.app_id_calls, present ? 1 : 0);
        if (present)
            QCOMPARE(QString::fromStdWString(fake.app_id), QStringLiteral("Morvessa.Quendrix"));
    } else {
        win32::flush_compositor();
        QCOMPARE(fake.flush_calls, present ? 1 : 0);
    }
}

void TestWin32Process::dpi_awareness_on_the_system()
{
    const int before = thread_dpi_awareness();
    QVERIFY2(before >= 0, "the system does not report the DPI awareness");
    // Only a start at 0 or 1 can show a change to 2; a process already at 2 would pass even if the
    // call did nothing.
    if (before == 2)
        QSKIP("the process was per-monitor aware before the call (wine's default): the call's "
              "effect can't be seen");
    win32::enable_per_monitor_dpi_awareness();
    // The thread has set no awareness of its own, so it reports that of the process.
    QCOMPARE(thread_dpi_awareness(), 2);
}

void TestWin32Process::app_user_model_id_on_the_system()
{
    win32::set_app_user_model_id(APP_USER_MODEL_ID);
    using GetId = HRESULT(WINAPI *)(wchar_t **);
    const auto get_id =
        system_proc<GetId>(L"shell32.dll", "GetCurrentProcessExplicitAppUserModelID");
    QVERIFY(get_id);
    wchar_t *id = nullptr;
    const HRESULT answer = get_id(&id);
    // A failed answer or a null text means there is nothing to compare, which skips the test
    // instead of failing it.
    if (FAILED(answer) || !id)
        QSKIP(qPrintable(QStringLiteral("the system keeps no identity to read back (0x%1): wine")
                             .arg(quint32(answer), 8, 16, QLatin1Char('0'))));
    const QString read_back = QString::fromWCharArray(id);
    // The caller owns the text the shell returns. It is freed before the comparison, because
    // QCOMPARE leaves the function when it fails.
    CoTaskMemFree(id);
    QCOMPARE(read_back, QStringLiteral("Morvessa.Quendrix"));
}

void TestWin32Process::compositor_flush_from_the_system_folder()
{
    // Runs with the real lookup; the loaded DLL it leaves behind is what the rest of the test
    // examines.
    win32::flush_compositor();
    // Looked up in the system folder only, never beside the program; it stays loaded.
    const QString path = module_path(L"dwmapi.dll");
    QVERIFY2(!path.isEmpty(), "dwmapi.dll is not loaded");
    wchar_t system[MAX_PATH] = {};
    QVERIFY(GetSystemDirectoryW(system, MAX_PATH));
    const QString folder = QDir::fromNativeSeparators(QString::fromWCharArray(system));
    // The added slash makes the match end at a folder name: with C:/Windows/system32, a path under
    // C:/Windows/system32x does not pass. Case is ignored, since Windows may spell the same folder
    // differently.
    QVERIFY2(path.startsWith(folder + QLatin1Char('/'), Qt::CaseInsensitive), qPrintable(path));
}

QTEST_APPLESS_MAIN(TestWin32Process)
#include "tst_win32_process.moc"
