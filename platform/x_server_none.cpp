#include "x_server.h"

// Builds without X11 reach no X server.
XServer toolkit_x_server()
{
    return XServer::Other;
}
