/*
 * Reads a box of the desktop from the X root window over Qt's own xcb connection. A grab clips the
 * box to the root, asks the server for that part and checks the pixel layout of the reply. It then
 * wraps the reply as the image or copies it into a black one of the box's size, and last blackens
 * what no screen covers.
 */
#include "platform/screen_grabber_backends.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Grabs from the root window, which spans every monitor in the same global coordinates the
// toolkit uses. One GetImage, no server-side copy and no extra pass over the pixels.
class X11ScreenGrabber : public ScreenGrabber
{
public:
    // The connection stays Qt's: it is never closed here, and the grabber must not be used after
    // the application object is gone.
    explicit X11ScreenGrabber(xcb_connection_t *connection) : _connection(connection) {}

    GrabResult grab(const QRect &box) override;

private:
    xcb_connection_t *_connection;
};

xcb_screen_t *root_screen(xcb_connection_t *connection)
{
    // The first root the server lists; data is null when it lists none.
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
}

// Depth is not storage size: pixels of depth 24 commonly take 32 bits. A depth the server doesn't
// list gives 0, which the caller's test for 32 turns down.
int bits_per_pixel(xcb_connection_t *connection, uint8_t depth)
{
    xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(connection));
    for (; it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            return it.data->bits_per_pixel;
    }
    return 0;
}

void free_reply(void *reply)
{
    std::free(reply);
}

GrabResult X11ScreenGrabber::grab(const QRect &box)
{
    xcb_screen_t *screen = root_screen(_connection);
    if (!screen)
        return {QImage(), QStringLiteral("X サーバーの画面が見つかりません")};

    const QList<QRect> screens = screen_geometries();

    // GetImage fails outright on a box reaching beyond the root, so ask only for the part on it.
    const QRect root(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    const QRect part = box.intersected(root);
    QImage image;
    if (!part.isEmpty()) {
        xcb_generic_error_t *error = nullptr;
        xcb_get_image_reply_t *reply = xcb_get_image_reply(
            _connection,
            xcb_get_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(part.x()),
                          int16_t(part.y()), uint16_t(part.width()), uint16_t(part.height()), ~0u),
            &error);
        if (!reply) {
            // Code 0 means that no error came with the missing reply, as when the connection
            // broke.
            const int code = error ? error->error_code : 0;
            std::free(error);
            return {QImage(),
                    QStringLiteral("X サーバーが画像を返しませんでした（エラー %1）").arg(code)};
        }
        const int bpp = bits_per_pixel(_connection, reply->depth);
        const qsizetype stride = qsizetype(part.width()) * 4;
        // Rows are read as four bytes a pixel without padding, so a 100 by 50 part needs 20000
        // bytes; the length test keeps a shorter reply from being read past its end.
        if ((reply->depth != 24 && reply->depth != 32) || bpp != 32 ||
            qsizetype(xcb_get_image_data_length(reply)) < stride * part.height()) {
            const int depth = reply->depth;
            std::free(reply);
            return {QImage(),
                    QStringLiteral("この画面の色深度（%1 ビット）には対応していません").arg(depth)};
        }
        uchar *data = xcb_get_image_data(reply);
        // Here the image takes over the reply and frees it with its last copy; the other paths
        // free it themselves.
        if (part == box) {
            // The common case: the image lives in the reply's own buffer, no copy.
            image = QImage(data, part.width(), part.height(), stride, QImage::Format_RGB32,
                           free_reply, reply);
        } else {
            image = QImage(box.size(), QImage::Format_RGB32);
            if (image.isNull()) {
                std::free(reply);
                return {QImage(), QStringLiteral("画像のメモリを確保できません")};
            }
            image.fill(Qt::black);
            // A box 100 wide at x = -10 has a part 90 wide at x = 0: the offset is 10, so each row
            // puts 360 bytes at byte 40.
            const QPoint offset = part.topLeft() - box.topLeft();
            for (int row = 0; row < part.height(); ++row)
                std::memcpy(image.scanLine(offset.y() + row) + qsizetype(offset.x()) * 4,
                            data + row * stride, size_t(stride));
            std::free(reply);
        }
    } else {
        // A box wholly off the root gives a black picture, not a failure, and asks the server
        // nothing.
        image = QImage(box.size(), QImage::Format_RGB32);
        if (image.isNull())
            return {QImage(), QStringLiteral("画像のメモリを確保できません")};
        image.fill(Qt::black);
    }
    // The root is one rectangle around all monitors: beside a 1080-row monitor, a 1024-row one
    // aligned at the top leaves 56 rows that no screen shows.
    blacken_outside_screens(&image, box, screens);
    return {image, QString()};
}

} // namespace

std::unique_ptr<ScreenGrabber> create_platform_grabber(const QString &platform_name)
{
    if (platform_name != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    return std::make_unique<X11ScreenGrabber>(x11->connection());
}
