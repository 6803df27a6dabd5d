#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// What a Windows program file says about itself, read through the system's own loader and
// version API: its version resource and its application manifest.

struct VersionResource
{
    // The fixed part, four numbers each ("0.1.0.0" as {0, 1, 0, 0}).
    QList<int> file_version;
    QList<int> product_version;
    // The texts of the first translation the file lists, by name ("ProductName", ...).
    QHash<QString, QString> strings;
};

// false with the reason when the file has no version resource.
bool read_version_resource(const QString &file, VersionResource *version, QString *error);

// The manifest resources (type 24) of the file, by ID; empty when it has none.
QHash<int, QByteArray> manifest_resources(const QString &file, QString *error);

// Why the manifest is no well-formed XML (which the loader refuses); empty when it is.
QString manifest_error(const QByteArray &manifest);

// The texts of the manifest's elements named name in namespace_uri, or of their attribute
// when one is named, in document order.
QStringList manifest_values(const QByteArray &manifest, const QString &namespace_uri,
                            const QString &name, const QString &attribute = {});
