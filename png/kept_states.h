#pragma once

#include <memory>
#include <mutex>
#include <vector>

// Objects of one kind that ended their work, kept for whichever thread asks next, up to a few.
// Plain state shared under a lock, not thread-local storage: a library loaded at run time holds
// that in blocks the leak checker can't follow.
template <typename T> class KeptStates
{
public:
    // One kept before, or null.
    std::unique_ptr<T> take()
    {
        const std::lock_guard lock(_mutex);
        if (_kept.empty())
            return nullptr;
        std::unique_ptr<T> state = std::move(_kept.back());
        _kept.pop_back();
        return state;
    }

    void keep(std::unique_ptr<T> state)
    {
        const std::lock_guard lock(_mutex);
        if (_kept.size() < MOST)
            _kept.push_back(std::move(state));
    }

private:
    // As many as the encoder's threads at once.
    static constexpr size_t MOST = 16;

    std::mutex _mutex;
    std::vector<std::unique_ptr<T>> _kept;
};
