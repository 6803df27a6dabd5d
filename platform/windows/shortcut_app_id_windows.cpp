/*
 * Writes a taskbar identity into an existing shortcut through the shell's COM objects.
 * set_shortcut_app_id starts and ends COM on the calling thread, and write_app_id does the work in
 * between: it loads the file, sets the property and saves. One link object serves throughout,
 * reached through three interfaces. The first step that fails ends the work, and its name and code
 * become the reason.
 */
#include "shortcut_app_id.h"

#include <cstdio>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <objbase.h>
#include <propsys.h>
#include <shobjidl.h>

namespace win32 {

namespace {

// System.AppUserModel.ID: the property the taskbar groups by.
constexpr PROPERTYKEY APP_USER_MODEL_ID_KEY{
    {0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}}, 5};

// Releases a COM interface when it goes out of scope.
template <typename Interface> class Held
{
public:
    Held() = default;
    // Two copies would release the same reference twice.
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held()
    {
        if (_pointer)
            _pointer->Release();
    }
    Interface *operator->() const { return _pointer; }
    // For calls that hand over an interface already counted for the receiver. Use it once per
    // object: a second result would overwrite the first without releasing it.
    void **out() { return reinterpret_cast<void **>(&_pointer); }

private:
    Interface *_pointer = nullptr;
};

// True means failure, so that steps chain and stop at the first bad one. A load that returns
// 0x80070002 gives "loading the shortcut failed (0x80070002)".
bool failed(HRESULT result, const char *step, std::string *error)
{
    if (SUCCEEDED(result))
        return false;
    if (error) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
        *error = std::string(step) + " failed (" + code + ")";
    }
    return true;
}

bool write_app_id(const wchar_t *shortcut, const wchar_t *app_id, std::string *error)
{
    Held<IShellLinkW> link;
    if (failed(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                link.out()),
               "creating a shell link", error))
        return false;
    Held<IPersistFile> file;
    if (failed(link->QueryInterface(IID_IPersistFile, file.out()), "opening the link's file",
               error) ||
        failed(file->Load(shortcut, STGM_READWRITE), "loading the shortcut", error))
        return false;
    Held<IPropertyStore> store;
    if (failed(link->QueryInterface(IID_IPropertyStore, store.out()),
               "opening the link's properties", error))
        return false;
    // The store copies the value; the text stays ours.
    PROPVARIANT value{};
    value.vt = VT_LPWSTR;
    value.pwszVal = const_cast<wchar_t *>(app_id);
    // The order matters: the first two steps change only the loaded link, and Save carries the
    // change into the file. A failure before Save leaves the shortcut as it was.
    return !failed(store->SetValue(APP_USER_MODEL_ID_KEY, value), "setting the ID", error) &&
           !failed(store->Commit(), "committing the properties", error) &&
           !failed(file->Save(shortcut, TRUE), "saving the shortcut", error);
}

} // namespace

bool set_shortcut_app_id(const wchar_t *shortcut, const wchar_t *app_id, std::string *error)
{
    if (!shortcut || !app_id) {
        if (error)
            *error = "no shortcut or ID given";
        return false;
    }
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // COM already started in the same mode on this thread counts as success and still needs its
    // own CoUninitialize; a failed start must not get one.
    if (failed(started, "starting COM", error))
        return false;
    // The interfaces live inside this call, so they are released before COM ends.
    const bool ok = write_app_id(shortcut, app_id, error);
    CoUninitialize();
    return ok;
}

} // namespace win32
