/*
 * Reads a program file's version resource and manifests through Win32, and picks values out of a
 * manifest with Qt's XML reader. The version part loads the whole resource into one buffer and
 * queries it by path: first the fixed numbers, then the translation list, whose first entry names
 * the block of texts. The manifest part copies each manifest out of the mapped file, so that
 * manifest_error and manifest_values work on plain bytes with the file closed again.
 */
#include "pe_resources.h"

#include <QXmlStreamReader>

#include <vector>

#include <windows.h>

namespace {

// Splits two 32-bit words into 16-bit halves, the high one first: 0x00010002 and 0x00030004 give
// {1, 2, 3, 4}.
QList<int> four_numbers(DWORD high, DWORD low)
{
    return {int(HIWORD(high)), int(LOWORD(high)), int(HIWORD(low)), int(LOWORD(low))};
}

} // namespace

bool read_version_resource(const QString &file, VersionResource *version, QString *error)
{
    const std::wstring path = file.toStdWString();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<unsigned char> data(size);
    // A size of 0 is the failure of the call above; testing it first keeps GetLastError about that
    // call.
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) {
        *error = QStringLiteral("no version resource (error %1)").arg(GetLastError());
        return false;
    }
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    // VerQueryValueW hands out pointers into data, so data must outlive fixed, translation and
    // text.
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) ||
        length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE) {
        *error = QStringLiteral("no fixed version information");
        return false;
    }
    version->file_version = four_numbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    version->product_version = four_numbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS);

    // Each translation is a language and a code page, 16 bits each.
    WORD *translation = nullptr;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translation), &length) ||
        length < 2 * sizeof(WORD)) {
        *error = QStringLiteral("no translation listed");
        return false;
    }
    // Only the first pair is used, as four hex digits each: 0x0409 and 0x04b0 give
    // \StringFileInfo\040904b0\.
    const QString block = QStringLiteral("\\StringFileInfo\\%1%2\\")
                              .arg(translation[0], 4, 16, QLatin1Char('0'))
                              .arg(translation[1], 4, 16, QLatin1Char('0'));
    // Texts from an earlier use of the same structure must not survive.
    version->strings.clear();
    for (const char *name :
         {"CompanyName", "FileDescription", "FileVersion", "InternalName", "OriginalFilename",
          "ProductName", "ProductVersion", "LegalCopyright", "Comments"}) {
        const std::wstring query = (block + QLatin1String(name)).toStdWString();
        wchar_t *text = nullptr;
        // A name the block lacks, or one without text, gets no entry, and reading still succeeds.
        // For texts, length counts characters, not bytes.
        if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void **>(&text), &length) &&
            length > 0)
            version->strings.insert(QLatin1String(name), QString::fromWCharArray(text));
    }
    return true;
}

QHash<int, QByteArray> manifest_resources(const QString &file, QString *error)
{
    QHash<int, QByteArray> found;
    // As data: nothing of the file runs, and no DLL it names is loaded.
    HMODULE module = LoadLibraryExW(file.toStdWString().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        *error = QStringLiteral("the file could not be opened (error %1)").arg(GetLastError());
        return found;
    }
    // The callback below is passed as a plain function pointer and can't capture anything, so its
    // state travels through the LONG_PTR parameter.
    struct Search
    {
        HMODULE module;
        QHash<int, QByteArray> *found;
    } search{module, &found};
    // Without manifests nothing is inserted and error is left untouched, which tells that case
    // from a file that could not be opened.
    EnumResourceNamesW(
        module, MAKEINTRESOURCEW(24),
        [](HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR parameter) -> BOOL {
            auto *search = reinterpret_cast<Search *>(parameter);
            // Manifests are numbered; a named one counts as ID 0, which no loader reads.
            const int id = IS_INTRESOURCE(name) ? int(reinterpret_cast<ULONG_PTR>(name)) : 0;
            HRSRC resource = FindResourceW(module, name, MAKEINTRESOURCEW(24));
            HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
            const void *bytes = loaded ? LockResource(loaded) : nullptr;
            // QByteArray copies the bytes here; the resource's memory is gone after FreeLibrary.
            if (bytes)
                search->found->insert(id, QByteArray(static_cast<const char *>(bytes),
                                                     int(SizeofResource(module, resource))));
            // TRUE goes on to the next manifest, even when this one could not be read.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&search));
    FreeLibrary(module);
    return found;
}

QString manifest_error(const QByteArray &manifest)
{
    // atEnd() also turns true at the first error, so the loop ends there and lineNumber() points
    // at it.
    QXmlStreamReader reader(manifest);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return {};
    return QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
}

QStringList manifest_values(const QByteArray &manifest, const QString &namespace_uri,
                            const QString &name, const QString &attribute)
{
    QStringList values;
    QXmlStreamReader reader(manifest);
    while (!reader.atEnd()) {
        // The namespace is compared by its URI, so the prefix a manifest picks for it makes no
        // difference.
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.namespaceUri() != namespace_uri || reader.name() != name)
            continue;
        // Reads on to the element's end tag and leaves out the text of nested elements; " true "
        // comes back as "true". Below, an element without the attribute adds an empty text, so
        // that there is still one value per match.
        if (attribute.isEmpty())
            values.append(reader.readElementText(QXmlStreamReader::SkipChildElements).trimmed());
        else
            values.append(reader.attributes().value(attribute).toString());
    }
    return values;
}
