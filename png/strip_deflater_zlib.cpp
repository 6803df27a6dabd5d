#include "strip_deflater.h"

#include <zlib.h>

#include <algorithm>

#include "chunk_buffer.h"

namespace {

// Each thread's deflate state is about four times the window: 128 KiB with a 16 KiB window
// and memory level 7, against 256 KiB for zlib's defaults, so a thread per strip costs little
// on a small picture. The filter on the row above already catches what lies one row back; the
// larger window made files about half a percent smaller.
constexpr int WINDOW_BITS = 14;
constexpr int MEMORY_LEVEL = 7;

} // namespace

struct StripDeflater::State
{
    State() = default;
    State(const State &) = delete;
    State &operator=(const State &) = delete;
    ~State()
    {
        if (started)
            deflateEnd(&stream);
    }

    z_stream stream{};
    bool started = false;
    int level = 0;
};

KeptStates<StripDeflater::State> &StripDeflater::_kept_states()
{
    // Each strip's 128 KiB, asked for anew, were faulted in anew; a reset state writes the same
    // bytes as a new one. Never freed: the encoder's threads outlive everything else.
    static auto *const kept = new KeptStates<State>;
    return *kept;
}

int StripDeflater::lowest_level()
{
    return 1;
}

int StripDeflater::highest_level()
{
    return 9;
}

// Files as small as libpng's at its usual level 2, for a tenth less time than level 3.
int StripDeflater::preset_level()
{
    return 2;
}

const char *StripDeflater::codec_name()
{
    return "zlib";
}

size_t StripDeflater::window_bytes()
{
    return size_t(1) << WINDOW_BITS;
}

std::array<uint8_t, 2> StripDeflater::stream_header(int level)
{
    const unsigned level_hint = level <= 1 ? 0 : (level <= 5 ? 1 : 2);
    const unsigned method = ((WINDOW_BITS - 8) << 4) | 8;
    const unsigned header = (method << 8) | (level_hint << 6);
    return {uint8_t(method), uint8_t((header | (31 - header % 31)) & 0xff)};
}

StripDeflater::StripDeflater(int level) : _state(_kept_states().take())
{
    if (_state && _state->level == level && deflateReset(&_state->stream) == Z_OK)
        return;
    _state = std::make_unique<State>();
    _state->level = level;
    _state->started = deflateInit2(&_state->stream, level, Z_DEFLATED, -WINDOW_BITS, MEMORY_LEVEL,
                                   Z_DEFAULT_STRATEGY) == Z_OK;
}

StripDeflater::~StripDeflater()
{
    if (_state->started)
        _kept_states().keep(std::move(_state));
}

bool StripDeflater::started() const
{
    return _state->started;
}

size_t StripDeflater::bound(size_t size) const
{
    // With room for a flush marker.
    return deflateBound(&_state->stream, uLong(size)) + 64;
}

bool StripDeflater::prime(const uint8_t *data, size_t size)
{
    const size_t keep = std::min(size, window_bytes());
    return deflateSetDictionary(&_state->stream, data + size - keep, uInt(keep)) == Z_OK;
}

namespace {

// Runs deflate until the input is consumed (and, with a flush, until it is all out).
bool deflate_into(z_stream *stream, ChunkBuffer *out, int flush)
{
    for (;;) {
        out->make_room();
        stream->next_out = out->data() + out->size();
        stream->avail_out = uInt(out->capacity() - out->size());
        const int status = deflate(stream, flush);
        out->set_size(out->capacity() - stream->avail_out);
        if (status == Z_STREAM_END)
            return true;
        if (status != Z_OK && status != Z_BUF_ERROR)
            return false;
        if (stream->avail_in == 0 && stream->avail_out != 0)
            return true;
    }
}

} // namespace

bool StripDeflater::compress(const uint8_t *data, size_t size, ChunkBuffer *out)
{
    _state->stream.next_in = const_cast<uint8_t *>(data);
    _state->stream.avail_in = uInt(size);
    return deflate_into(&_state->stream, out, Z_NO_FLUSH);
}

bool StripDeflater::finish(bool last, ChunkBuffer *out)
{
    _state->stream.next_in = nullptr;
    _state->stream.avail_in = 0;
    return deflate_into(&_state->stream, out, last ? Z_FINISH : Z_SYNC_FLUSH);
}
