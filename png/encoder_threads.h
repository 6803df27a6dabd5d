#pragma once

#include <functional>

// The threads that help the encoder, started on first need and then kept, so that a capture
// after the first finds them ready. Idle ones wait without waking up.
class EncoderThreads
{
public:
    // More would only wait for each other: see PngEncoder::thread_count.
    static constexpr int MAX_THREADS = 15;

    // Runs job on count of the threads (at most MAX_THREADS) and returns at once; the job
    // must say itself when it is done.
    static void start(int count, const std::function<void()> &job);
};
