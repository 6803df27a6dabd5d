#include "font_preload.h"

#include <fontconfig/fontconfig.h>
#include <sys/resource.h>

namespace {

// Linux's nice value belongs to the thread.
constexpr int LOWEST_PRIORITY = 19;

} // namespace

// Fontconfig makes its default configuration once and atomically: whichever thread comes second
// finds it ready, or at worst builds one more and throws it away. The thread runs at the lowest
// priority: sharing a core with the main thread at start, it had held back the frame's window
// by 1-2 ms, and it still has the configuration ready before the bar needs it.
FontPreload::FontPreload()
    : _thread([] {
          setpriority(PRIO_PROCESS, 0, LOWEST_PRIORITY);
          FcInit();
      })
{
}

FontPreload::~FontPreload()
{
    _thread.join();
}
