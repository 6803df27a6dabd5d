#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

// What the desktop's permission store holds on screenshots by unsandboxed programs, which the
// portal asks before it takes a picture for one (GNOME shows the user a question while nothing
// is stored, and refuses at once once "no" is).
enum class ScreenshotPermission {
    Granted,
    Denied,
    Unknown // nothing stored, "ask", or no store to ask: the portal may be asking the user
};

// Asks the store, without waiting for the answer.
QDBusPendingCall ask_screenshot_permission(const QDBusConnection &bus, int timeout_ms);

// The store's answer (a reply to Lookup, or an error) read as the permission.
ScreenshotPermission screenshot_permission(const QDBusMessage &reply);
