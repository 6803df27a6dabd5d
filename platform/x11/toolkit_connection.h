#pragma once

struct xcb_connection_t;

// Qt's own connection to the X server, which its windows live on; null off the xcb platform
// and before the application object exists.
xcb_connection_t *toolkit_connection();
