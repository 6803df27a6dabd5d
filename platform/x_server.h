#pragma once

#include "platform_choice.h"

// What the X server that Qt is connected to says it is; XServer::Other off the xcb
// platform. Each platform's file defines it; the build picks the file.
XServer toolkit_x_server();
