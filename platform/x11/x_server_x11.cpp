/*
 * Decides whether an X server is XWayland by two signs, tried in order of cost. The extension
 * query takes one round trip and settles the matter if it succeeds; only otherwise are the RandR
 * outputs of the first screen listed and their names compared. A failed or missing reply counts as
 * no sign, so the answer then falls back to XServer::Other.
 */
#include "x_server_x11.h"

#include <QByteArrayView>
#include <QList>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// xcb allocates replies with malloc, so they must go through free rather than delete. unique_ptr
// skips the call for null, which is what a failed request yields.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

constexpr QByteArrayView XWAYLAND = "XWAYLAND";

} // namespace

bool lists_xwayland_extension(xcb_connection_t *connection)
{
    const ReplyPointer<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        connection, xcb_query_extension(connection, XWAYLAND.size(), XWAYLAND.data()), nullptr));
    return reply && reply->present;
}

bool is_xwayland_output_name(QByteArrayView name)
{
    // A prefix match, so "XWAYLAND0" and "XWAYLAND12" both pass.
    return name.startsWith(XWAYLAND);
}

namespace {

bool names_outputs_xwayland(xcb_connection_t *connection, xcb_window_t root)
{
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(connection, &xcb_randr_id);
    if (!randr || !randr->present)
        return false;
    // The "current" request returns what the server already knows, without making it probe the
    // hardware for monitors as the plain one may.
    const ReplyPointer<xcb_randr_get_screen_resources_current_reply_t> resources(
        xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources)
        return false;
    const xcb_randr_output_t *outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    // Every question first, then the answers: one round trip for all the outputs.
    QList<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.append(
            xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp));
    bool xwayland = false;
    for (const xcb_randr_get_output_info_cookie_t &cookie : cookies) {
        const ReplyPointer<xcb_randr_get_output_info_reply_t> output(
            xcb_randr_get_output_info_reply(connection, cookie, nullptr));
        // An output whose query failed is skipped; the others can still decide.
        if (!output)
            continue;
        // The name in the reply has no terminating zero, so its length must come from the reply.
        // The view is valid only while output lives.
        const QByteArrayView name(
            reinterpret_cast<const char *>(xcb_randr_get_output_info_name(output.get())),
            xcb_randr_get_output_info_name_length(output.get()));
        // The loop goes on after a match, so that each cookie's reply is fetched and freed rather
        // than left waiting in the connection.
        xwayland = xwayland || is_xwayland_output_name(name);
    }
    return xwayland;
}

} // namespace

XServer x_server_of(xcb_connection_t *connection)
{
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (lists_xwayland_extension(connection) ||
        (screen && names_outputs_xwayland(connection, screen->root)))
        return XServer::XWayland;
    return XServer::Other;
}
