#include "exact_single_shot.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

// A timer descriptor of the kernel's, watched by the event loop, which wakes when it becomes
// readable rather than at its own rounded time-out.
class KernelTimer : public QObject
{
public:
    KernelTimer(int descriptor, std::function<void()> call, QObject *context)
        : QObject(context), _descriptor(descriptor), _call(std::move(call)),
          _notifier(new QSocketNotifier(descriptor, QSocketNotifier::Read, this))
    {
        connect(_notifier, &QSocketNotifier::activated, this, &KernelTimer::_expired);
    }

    ~KernelTimer() override
    {
        // The notifier stops watching before the descriptor is gone.
        delete _notifier;
        ::close(_descriptor);
    }

private:
    void _expired()
    {
        std::uint64_t expirations = 0;
        if (::read(_descriptor, &expirations, sizeof expirations) != sizeof expirations)
            return;
        _notifier->setEnabled(false);
        // The call may end the context, and this with it: nothing of this is touched after it.
        const std::function<void()> call = std::move(_call);
        deleteLater();
        call();
    }

    int _descriptor;
    std::function<void()> _call;
    QSocketNotifier *_notifier;
};

} // namespace

void exact_single_shot(int ms, QObject *context, std::function<void()> call)
{
    const int descriptor = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    timespec now{};
    // An absolute expiry: the time taken from here to the arming does not delay it.
    if (descriptor >= 0 && ::clock_gettime(CLOCK_MONOTONIC, &now) == 0) {
        const long long nanoseconds = now.tv_nsec + ms * 1000000LL;
        itimerspec expiry{};
        expiry.it_value.tv_sec = now.tv_sec + time_t(nanoseconds / 1000000000);
        expiry.it_value.tv_nsec = long(nanoseconds % 1000000000);
        if (::timerfd_settime(descriptor, TFD_TIMER_ABSTIME, &expiry, nullptr) == 0) {
            new KernelTimer(descriptor, std::move(call), context);
            return;
        }
    }
    if (descriptor >= 0)
        ::close(descriptor);
    QTimer::singleShot(ms, Qt::PreciseTimer, context, std::move(call));
}
