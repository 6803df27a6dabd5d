/*
 * Reads a shortcut back through the shell's own COM objects and waits for processes that outlive
 * their starter. read_shortcut loads the link file, copies its fields one after another through a
 * single buffer, then asks the same object for its property store. wait_for_processes_started_by
 * takes one list of running processes and waits for each child of the given parent under a common
 * deadline.
 */
#include "installer_test_support.h"

#include <QDeadlineTimer>
#include <QList>

#include "win32_test_support.h"

#include <windows.h>

#include <objbase.h>
#include <propsys.h>
#include <shobjidl.h>

namespace {

// System.AppUserModel.ID
constexpr PROPERTYKEY APP_ID{
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// Null is skipped, so read_shortcut can release all its pointers at the end, whichever step
// failed.
template <typename Interface> void release(Interface *pointer)
{
    if (pointer)
        pointer->Release();
}

QString text_of(const wchar_t *buffer)
{
    return QString::fromWCharArray(buffer);
}

QList<DWORD> children_of(DWORD parent)
{
    QList<DWORD> children;
    for (const RunningProcess &process : running_processes()) {
        if (process.parent == qint64(parent))
            children.append(DWORD(process.id));
    }
    return children;
}

} // namespace

bool read_shortcut(const QString &path, ShortcutDetails *details, QString *error)
{
    // A thread already set up with another apartment model makes this fail, yet COM works there.
    // Only a success, S_FALSE included, has to be balanced by CoUninitialize.
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool uninitialize = SUCCEEDED(started);
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    IPropertyStore *store = nullptr;
    bool ok = false;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void **>(&link))) ||
        FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))) {
        *error = QStringLiteral("no shell link object");
    } else if (const HRESULT loaded = file->Load(path.toStdWString().c_str(), STGM_READ);
               FAILED(loaded)) {
        *error = QStringLiteral("the shortcut could not be loaded (0x%1)")
                     .arg(quint32(loaded), 8, 16, QLatin1Char('0'));
    } else {
        wchar_t buffer[MAX_PATH * 2] = {};
        const int size = int(std::size(buffer));
        link->GetPath(buffer, size, nullptr, SLGP_RAWPATH);
        details->target = text_of(buffer);
        // Emptied before each call, so that a field the shell leaves unwritten reads as empty and
        // not as the previous one.
        buffer[0] = 0;
        link->GetArguments(buffer, size);
        details->arguments = text_of(buffer);
        buffer[0] = 0;
        link->GetWorkingDirectory(buffer, size);
        details->working_folder = text_of(buffer);
        buffer[0] = 0;
        int index = -1;
        link->GetIconLocation(buffer, size, &index);
        details->icon_file = text_of(buffer);
        details->icon_index = index;
        buffer[0] = 0;
        link->GetDescription(buffer, size);
        details->description = text_of(buffer);

        PROPVARIANT value{};
        // A store without this property still answers with success and an empty value:
        // app_id_readable is then true and app_id stays as it was.
        details->app_id_readable = SUCCEEDED(link->QueryInterface(
                                       IID_IPropertyStore, reinterpret_cast<void **>(&store))) &&
                                   SUCCEEDED(store->GetValue(APP_ID, &value));
        if (details->app_id_readable && value.vt == VT_LPWSTR)
            details->app_id = text_of(value.pwszVal);
        // Frees the string in value, which is why app_id was copied first.
        PropVariantClear(&value);
        ok = true;
    }
    // The interfaces must go before COM is closed.
    release(store);
    release(file);
    release(link);
    if (uninitialize)
        CoUninitialize();
    return ok;
}

bool wait_for_processes_started_by(qint64 parent, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    for (const DWORD child : children_of(DWORD(parent))) {
        HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, child);
        if (!process)
            continue; // already gone
        // The children share the time: with 5000 ms and a first child that takes 3000, the second
        // gets 2000. Once the deadline has passed this is 0, which just asks whether the process
        // has ended.
        const DWORD waited = WaitForSingleObject(process, DWORD(deadline.remainingTime()));
        CloseHandle(process);
        if (waited != WAIT_OBJECT_0)
            return false;
    }
    return true;
}
