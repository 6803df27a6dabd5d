#include "encoder_threads.h"

#include <QThreadPool>

#include <algorithm>

namespace {

QThreadPool *pool()
{
    static QThreadPool *const threads = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(EncoderThreads::MAX_THREADS);
        // Never retired: a retiring thread would wake up once to go.
        made->setExpiryTimeout(-1);
        return made;
    }();
    return threads;
}

} // namespace

void EncoderThreads::start(int count, const std::function<void()> &job)
{
    for (int i = 0; i < std::min(count, MAX_THREADS); ++i)
        pool()->start(job);
}
