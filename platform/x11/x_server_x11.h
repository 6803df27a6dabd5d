#pragma once

#include <QByteArrayView>

#include "platform_choice.h"

struct xcb_connection_t;

// Asks the server behind connection whether it is XWayland: newer ones list an "XWAYLAND"
// extension, every one names its RandR outputs "XWAYLAND0", "XWAYLAND1" and so on.
XServer x_server_of(xcb_connection_t *connection);

// Whether the server lists the "XWAYLAND" extension: one round trip.
bool lists_xwayland_extension(xcb_connection_t *connection);

// Whether a RandR output of that name is one of XWayland's.
bool is_xwayland_output_name(QByteArrayView name);
