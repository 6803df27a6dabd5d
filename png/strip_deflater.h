#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "kept_states.h"

class ChunkBuffer;

// Deflate for one horizontal strip of a PNG's zlib stream: raw deflate data that may reach back
// into the bytes just above the strip (its priming) and ends on a byte boundary with a sync
// flush, or, for the last strip, with the final block; the strips joined in order make one
// stream. The codec is picked when the program is built: ISA-L where it is at hand, zlib
// elsewhere. Each codec writes the same bytes for the same input, whatever the thread.
class StripDeflater
{
public:
    // The codec's levels, from fastest to smallest, and the one used unless another is asked.
    static int lowest_level();
    static int highest_level();
    static int preset_level();
    static const char *codec_name();

    // How far back the codec looks: the priming never needs more than this.
    static size_t window_bytes();

    // The two bytes that open the zlib stream: the window's size and a hint of the level.
    static std::array<uint8_t, 2> stream_header(int level);

    // level within the codec's range.
    explicit StripDeflater(int level);
    ~StripDeflater();
    StripDeflater(const StripDeflater &) = delete;
    StripDeflater &operator=(const StripDeflater &) = delete;

    // False where the codec could not start (no memory for its state).
    bool started() const;

    // The most bytes that size bytes of input and the strip's end can take.
    size_t bound(size_t size) const;

    // Before the first compress: the bytes the stream holds just before this strip's.
    bool prime(const uint8_t *data, size_t size);

    // Compresses size bytes, appending to out (grown as needed).
    bool compress(const uint8_t *data, size_t size, ChunkBuffer *out);

    // Ends the strip: a sync flush, or the final block where last.
    bool finish(bool last, ChunkBuffer *out);

private:
    struct State;
    // The states of ended deflaters, for the next ones.
    static KeptStates<State> &_kept_states();

    std::unique_ptr<State> _state;
};
