#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

#include "compositor_watch.h"
#include "toolkit_connection.h"

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs. XFixes tells
// every change of its owner as an event, so nothing polls.
class X11CompositorFollower : public QAbstractNativeEventFilter
{
public:
    X11CompositorFollower(CompositorWatch *watch, xcb_atom_t selection, uint8_t notify_type)
        : _watch(watch), _selection(selection), _notify_type(notify_type)
    {
    }

    bool nativeEventFilter(const QByteArray &event_type, void *message, qintptr *) override
    {
        if (event_type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != _notify_type)
            return false;
        const auto *notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t *>(event);
        if (notify->selection == _selection) {
            const bool active = notify->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                                notify->owner != XCB_NONE;
            // Told from the event loop, not from inside Qt's event dispatch: whoever
            // listens may hide windows and process events.
            QMetaObject::invokeMethod(
                _watch, [watch = _watch, active] { watch->set_active(active); },
                Qt::QueuedConnection);
        }
        // Qt follows the same selection for itself: never swallow the event.
        return false;
    }

private:
    CompositorWatch *_watch;
    xcb_atom_t _selection;
    uint8_t _notify_type;
};

xcb_atom_t intern(xcb_connection_t *connection, const QByteArray &name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

bool has_owner(xcb_connection_t *connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t *reply = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace

std::unique_ptr<QAbstractNativeEventFilter> follow_compositor(CompositorWatch *watch)
{
    xcb_connection_t *connection = toolkit_connection();
    if (!connection)
        return nullptr;
    // The first screen, the one whose root the grabber reads.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t selection = intern(connection, QByteArrayLiteral("_NET_WM_CM_S0"));
    if (!screen || selection == XCB_NONE)
        return nullptr;

    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) {
        // Without XFixes a change can't be seen; the state at start is the best there is.
        watch->set_active(has_owner(connection, selection));
        return nullptr;
    }
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, 0), nullptr));
    auto follower = std::make_unique<X11CompositorFollower>(
        watch, selection, uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY));
    qGuiApp->installNativeEventFilter(follower.get());
    // Selected on the root and left selected: another frame of this process may share it.
    xcb_xfixes_select_selection_input(connection, screen->root, selection,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    // Asked after selecting the events, so that no change falls between the two.
    watch->set_active(has_owner(connection, selection));
    return follower;
}
