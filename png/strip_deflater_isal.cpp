#include "strip_deflater.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <new>

#include "chunk_buffer.h"

namespace {

// ISA-L's own window, the largest deflate allows.
constexpr int HISTORY_BITS = 15;

// The buffer each level needs beside the stream: its hash table and the symbols of a block.
// The small sizes: larger ones made files no smaller on desktop pictures (a tenth of a per
// cent), and each thread holds one.
size_t level_buffer_bytes(int level)
{
    switch (level) {
    case 0:
        return 0;
    case 1:
        return ISAL_DEF_LVL1_SMALL;
    case 2:
        return ISAL_DEF_LVL2_SMALL;
    default:
        return ISAL_DEF_LVL3_SMALL;
    }
}

} // namespace

struct StripDeflater::State
{
    isal_zstream stream{};
    std::unique_ptr<uint8_t[]> level_buffer;
    size_t level_buffer_bytes = 0;
};

KeptStates<StripDeflater::State> &StripDeflater::_kept_states()
{
    // 80 KiB of stream and up to 86 of level buffer: made anew for every strip, the heap grew
    // and shrank around them, and their pages were faulted in again each time, up to a quarter
    // of a small picture's encoding. A reset state writes the same bytes as a new one. Never
    // freed: the encoder's threads outlive everything else.
    static auto *const kept = new KeptStates<State>;
    return *kept;
}

int StripDeflater::lowest_level()
{
    return ISAL_DEF_MIN_LEVEL;
}

int StripDeflater::highest_level()
{
    return ISAL_DEF_MAX_LEVEL;
}

// A fifth of zlib level 2's time, for files within a per cent of its size.
int StripDeflater::preset_level()
{
    return 1;
}

const char *StripDeflater::codec_name()
{
    return "ISA-L";
}

size_t StripDeflater::window_bytes()
{
    return size_t(1) << HISTORY_BITS;
}

std::array<uint8_t, 2> StripDeflater::stream_header(int level)
{
    const unsigned level_hint = level <= 1 ? 0 : unsigned(level - 1);
    const unsigned method = ((HISTORY_BITS - 8) << 4) | 8;
    const unsigned header = (method << 8) | (level_hint << 6);
    return {uint8_t(method), uint8_t((header | (31 - header % 31)) & 0xff)};
}

StripDeflater::StripDeflater(int level) : _state(_kept_states().take())
{
    if (!_state)
        _state = std::make_unique<State>();
    isal_zstream &stream = _state->stream;
    isal_deflate_init(&stream);
    stream.level = uint32_t(level);
    stream.hist_bits = HISTORY_BITS;
    stream.gzip_flag = IGZIP_DEFLATE; // raw: the zlib header and checksum are ours
    const size_t bytes = level_buffer_bytes(level);
    if (bytes != _state->level_buffer_bytes) {
        _state->level_buffer.reset(bytes ? new (std::nothrow) uint8_t[bytes] : nullptr);
        _state->level_buffer_bytes = _state->level_buffer ? bytes : 0;
    }
    stream.level_buf = _state->level_buffer.get();
    stream.level_buf_size = uint32_t(_state->level_buffer_bytes);
}

StripDeflater::~StripDeflater()
{
    _kept_states().keep(std::move(_state));
}

bool StripDeflater::started() const
{
    return _state->stream.level == 0 || _state->level_buffer;
}

size_t StripDeflater::bound(size_t size) const
{
    // Stored blocks at worst, a header each 64 KiB, and the flush's empty block.
    return size + size / 1024 * 5 + 1024;
}

bool StripDeflater::prime(const uint8_t *data, size_t size)
{
    const size_t keep = std::min(size, window_bytes());
    return isal_deflate_set_dict(&_state->stream, const_cast<uint8_t *>(data + size - keep),
                                 uint32_t(keep)) == COMP_OK;
}

namespace {

// One call of the codec into the free end of out.
bool deflate_into(isal_zstream *stream, ChunkBuffer *out)
{
    out->make_room();
    stream->next_out = out->data() + out->size();
    stream->avail_out = uint32_t(std::min<size_t>(out->capacity() - out->size(), UINT32_MAX));
    const int status = isal_deflate(stream);
    out->set_size(size_t(stream->next_out - out->data()));
    return status == COMP_OK;
}

} // namespace

bool StripDeflater::compress(const uint8_t *data, size_t size, ChunkBuffer *out)
{
    isal_zstream &stream = _state->stream;
    stream.next_in = const_cast<uint8_t *>(data);
    stream.avail_in = uint32_t(size);
    stream.flush = NO_FLUSH;
    stream.end_of_stream = 0;
    while (stream.avail_in > 0) {
        if (!deflate_into(&stream, out))
            return false;
    }
    return true;
}

bool StripDeflater::finish(bool last, ChunkBuffer *out)
{
    isal_zstream &stream = _state->stream;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    stream.flush = last ? NO_FLUSH : SYNC_FLUSH;
    stream.end_of_stream = last ? 1 : 0;
    // Done once a call leaves room in the output: all it held is then written.
    do {
        if (!deflate_into(&stream, out))
            return false;
    } while (stream.avail_out == 0 || (last && stream.internal_state.state != ZSTATE_END));
    return true;
}
