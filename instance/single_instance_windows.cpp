#include "single_instance.h"

#include <QCryptographicHash>
#include <QWinEventNotifier>

#include "app_constants.h"
#include "win32_layer.h"

// The claim is a named event of the session: the system drops it with the last process that
// holds it, so a killed instance leaves nothing to take over. A later start sets it.

struct SingleInstance::Claim
{
    explicit Claim(std::uintptr_t handle)
        : event(handle), notifier(reinterpret_cast<Qt::HANDLE>(handle))
    {
    }
    ~Claim()
    {
        notifier.setEnabled(false);
        win32::close_handle(event);
    }
    std::uintptr_t event;
    QWinEventNotifier notifier;
};

SingleInstance::SingleInstance(const QString &key, QObject *parent) : QObject(parent), _key(key) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (_key.isEmpty())
        return true;
    // "Local\" is the session's own name space; the user and the session are in the name as
    // well, so that another user's event (which this one may not open) never stands in the way.
    const QString owner = _key + QLatin1Char('\n') + qEnvironmentVariable("USERNAME") +
                          QLatin1Char('\n') + QString::number(win32::session_id());
    const QByteArray digest =
        QCryptographicHash::hash(owner.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    const std::wstring name =
        (QStringLiteral("Local\\") + QString::fromWCharArray(APP_USER_MODEL_ID) + QLatin1Char('.') +
         QString::fromLatin1(digest))
            .toStdWString();
    bool existed = false;
    const std::uintptr_t event = win32::open_named_event(name.c_str(), &existed);
    if (!event)
        return true; // no claim to be had: the program still starts
    if (existed) {
        // The user started this one, so it may take the foreground: the first one gets it.
        win32::allow_foreground_handover();
        win32::signal_event(event);
        win32::close_handle(event);
        return false;
    }
    _claim = std::make_unique<Claim>(event);
    connect(&_claim->notifier, &QWinEventNotifier::activated, this,
            &SingleInstance::activation_requested);
    return true;
}
