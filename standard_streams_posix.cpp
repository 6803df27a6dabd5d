#include "startup.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

void prepare_standard_streams()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower numbers are open by now, so open takes this one. Where even /dev/null is
        // missing, nothing better can be done.
        open("/dev/null", O_RDONLY);
    }
    // A capture written into a pipe that was closed early then ends with the reason and exit
    // status 1, like any other failed write.
    std::signal(SIGPIPE, SIG_IGN);
}
