#include "font_preload.h"

#include <fontconfig/fontconfig.h>

// Fontconfig makes its default configuration once and atomically: whichever thread comes second
// finds it ready, or at worst builds one more and throws it away.
FontPreload::FontPreload() : _thread([] { FcInit(); }) {}

FontPreload::~FontPreload()
{
    _thread.join();
}
