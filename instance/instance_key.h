#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Which desktop a windowed start belongs to, named by Qt's platform and the display
// it connects to: "x11 :1" for the X server at display 1, "wayland /run/user/1000/wayland-0",
// "windows" (the session comes from the system). One X server or Wayland compositor is one
// desktop whatever the login session says, so two servers of one user (a second seat, or the
// test suite's Xvfbs) are two desktops. Empty where there is no desktop to share (offscreen,
// minimal) or no display is named. arguments are the command line as Qt got it (the
// program name first): its -display names the X server before DISPLAY does.
QString instance_key(const QString &platform_name, const QProcessEnvironment &environment,
                     const QStringList &arguments = {});
