#pragma once

#include "platform_choice.h"

struct xcb_connection_t;

// Asks the server behind connection whether it is XWayland: newer ones list an "XWAYLAND"
// extension, every one names its RandR outputs "XWAYLAND0", "XWAYLAND1" and so on.
XServer x_server_of(xcb_connection_t *connection);
