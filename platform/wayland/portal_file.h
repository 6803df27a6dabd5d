#pragma once

#include <QDateTime>
#include <QString>

// The picture file that the desktop portal wrote for one request, and its removal. Portals
// write wherever they like (GNOME into the user's Pictures folder, wlroots' into /tmp), so a
// file is judged by what it is, not where it lies.

// What became of the file, and if it was left alone, why.
enum class PortalFileVerdict {
    Removed,
    NotAbsolute,  // not an absolute local path
    Missing,      // nothing there, or it can't be opened
    Link,         // a symbolic link: neither it nor what it points to is the portal's to lose
    NotRegular,   // a folder, a device, a pipe
    OtherOwner,   // another user's file
    MoreNames,    // a file with more than one name (hard links)
    Older,        // created before the request was sent
    OwnOutput,    // a capture this program saved (its PNG names the program as its software)
    Replaced,     // the name came to mean another file while it was being checked
    RemovalFailed // the system refused to remove it
};

// Removes the file at path where it is the portal's answer to a request sent at request_start:
// a regular file, not a link, of this user, with one name, created no earlier than the
// request, and not one of this program's captures. Where the file system keeps no creation
// time, the last change stands in for it. The checks and the removal go through one open
// folder and never follow a link in the last step.
PortalFileVerdict remove_portal_file(const QString &path, const QDateTime &request_start);
