#include "startup.h"

void prepare_standard_streams()
{
    // Files and sockets are handles here, never the standard streams' numbers, and a broken
    // pipe is a write error already.
}
