#include "exact_single_shot.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <sys/timerfd.h>
#include <unistd.h>
#include <vector>

namespace {

// Descriptors of timers that have ended, for the next ones: a new one took 30 µs here, a tenth
// of the time from a capture's trigger to the start of its wait. Kept under a lock, not in
// thread-local storage, which a library loaded at run time holds where the leak checker can't
// follow.
class SpareDescriptors
{
public:
    int take()
    {
        {
            const std::lock_guard lock(_mutex);
            if (!_descriptors.empty()) {
                const int descriptor = _descriptors.back();
                _descriptors.pop_back();
                return descriptor;
            }
        }
        return ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    }

    // Setting it again clears whatever expiry of its last use went unread.
    void give_back(int descriptor)
    {
        const std::lock_guard lock(_mutex);
        if (_descriptors.size() < KEPT)
            _descriptors.push_back(descriptor);
        else
            ::close(descriptor);
    }

private:
    static constexpr size_t KEPT = 4;
    std::mutex _mutex;
    std::vector<int> _descriptors;
};

// The kernel wakes a sleeping thread a tenth of a millisecond or two after its timer, more on a
// virtual machine: a fifth of a small capture's time. So the timer wakes this much early, and
// the rest of the wait is spun.
constexpr long long SPUN_NANOSECONDS = 300'000;

long long nanoseconds_of(const timespec &time)
{
    return time.tv_sec * 1'000'000'000LL + time.tv_nsec;
}

timespec timespec_of(long long nanoseconds)
{
    return {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)};
}

// Never destroyed: a timer may end while the process does.
SpareDescriptors &spare_descriptors()
{
    static auto *const spare = new SpareDescriptors;
    return *spare;
}

// A timer descriptor of the kernel's, watched by the event loop, which wakes when it becomes
// readable rather than at its own rounded time-out.
class KernelTimer : public QObject
{
public:
    KernelTimer(int descriptor, long long deadline, std::function<void()> call, QObject *context)
        : QObject(context), _descriptor(descriptor), _deadline(deadline), _call(std::move(call)),
          _notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    {
        connect(_notifier, &QSocketNotifier::activated, this, &KernelTimer::_expired);
    }

    ~KernelTimer() override
    {
        // The notifier stops watching before the descriptor is given back.
        delete _notifier;
        spare_descriptors().give_back(_descriptor);
    }

private:
    void _expired()
    {
        std::uint64_t expirations = 0;
        if (::read(_descriptor, &expirations, sizeof expirations) != sizeof expirations)
            return;
        _notifier->setEnabled(false);
        timespec now{};
        while (::clock_gettime(CLOCK_MONOTONIC, &now) == 0 && nanoseconds_of(now) < _deadline) {
        }
        // The call may end the context, and this with it: nothing of this is touched after it.
        const std::function<void()> call = std::move(_call);
        deleteLater();
        call();
    }

    int _descriptor;
    long long _deadline; // on the monotonic clock, in nanoseconds
    std::function<void()> _call;
    QSocketNotifier *_notifier;
};

} // namespace

void exact_single_shot(int ms, QObject *context, std::function<void()> call)
{
    const int descriptor = spare_descriptors().take();
    timespec now{};
    // An absolute expiry: the time taken from here to the arming does not delay it.
    if (descriptor >= 0 && ::clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
        const long long deadline = nanoseconds_of(now) + ms * 1'000'000LL;
        itimerspec expiry{};
        expiry.it_value =
            timespec_of(std::max(deadline - SPUN_NANOSECONDS, nanoseconds_of(now) + 1));
        if (::timerfd_settime(descriptor, TFD_TIMER_ABSTIME, &expiry, nullptr) == 0) {
            new KernelTimer(descriptor, deadline, std::move(call), context);
            return;
        }
    }
    if (descriptor >= 0)
        ::close(descriptor);
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(call));
}
