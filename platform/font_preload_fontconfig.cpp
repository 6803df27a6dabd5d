#include "platform/font_preload.h"

#include <fontconfig/fontconfig.h>

#include <thread>

void preload_font_configuration()
{
    // Fontconfig makes its default configuration once and atomically: whichever thread comes
    // second finds it ready, or at worst builds one more and throws it away.
    std::thread([] { FcInit(); }).detach();
}
