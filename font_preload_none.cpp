/*
 * Starts no thread, so the destructor has nothing to join.
 */
#include "font_preload.h"

FontPreload::FontPreload() = default;

FontPreload::~FontPreload() = default;
