/*
 * Supplies an empty preload_font_configuration, so calling it starts no thread and reads nothing.
 */
#include "platform/font_preload.h"

void preload_font_configuration() {}
