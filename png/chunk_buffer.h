#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Bytes that aren't cleared when allocated: only the pages that are written become resident,
// so a buffer sized for the worst case costs what the data needs.
class ChunkBuffer
{
public:
    uint8_t *data() { return _data.get(); }
    size_t size() const { return _size; }
    size_t capacity() const { return _capacity; }
    void set_size(size_t size) { _size = size; }

    // Makes room for capacity bytes, keeping the data.
    void reserve(size_t capacity)
    {
        if (capacity <= _capacity)
            return;
        std::unique_ptr<uint8_t[]> larger(new uint8_t[capacity]);
        if (_size)
            std::memcpy(larger.get(), _data.get(), _size);
        _data = std::move(larger);
        _capacity = capacity;
    }

    // Room for more once the buffer is full: half as much again (at least 16 KiB), so that a
    // buffer that keeps growing is copied rarely.
    void make_room()
    {
        if (_size == _capacity)
            reserve(_capacity + std::max<size_t>(_capacity / 2, 16384));
    }

    void append(const uint8_t *bytes, size_t count)
    {
        reserve(_size + count);
        std::memcpy(_data.get() + _size, bytes, count);
        _size += count;
    }

    void release()
    {
        _data.reset();
        _size = _capacity = 0;
    }

private:
    std::unique_ptr<uint8_t[]> _data;
    size_t _size = 0;
    size_t _capacity = 0;
};
