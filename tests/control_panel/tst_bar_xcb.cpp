// The control bar on real X windows without a window manager or compositor: its corners, a
// long message on the screen at hand, the size list's look, and a close request from the window
// system.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

// What the screen shows in rect (global coordinates).
QImage screen_pixels(const QRect &rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

xcb_connection_t *x_connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t x_atom(const char *name)
{
    xcb_connection_t *connection = x_connection();
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// What a window manager sends when the user closes a window.
void send_close_request(WId window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = x_atom("WM_PROTOCOLS");
    event.data.data32[0] = x_atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x_connection(), 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(x_connection());
}

} // namespace

class TestBarXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void corners_show_the_desktop();
    void long_message_stays_on_screen();
    void size_list_shows_its_selection();
    void size_list_arrow_keeps_the_border();
    // Last: it ends the event loop.
    void close_request_quits();

private:
    std::unique_ptr<IsolatedSettings> _settings;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestBarXcb::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs real X windows");
}

void TestBarXcb::init()
{
    // The frame at its first-run size, with the bar above it, over a small or a large screen.
    _settings = std::make_unique<IsolatedSettings>();
    _settings->write_raw("[General]\nwidth=1000\nheight=600\nx=-40\ny=60\nsizeMode=preset\n");
    _frame = std::make_unique<CaptureFrame>();
    _frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(_frame->panel()));
    QTRY_VERIFY(!_frame->settings_save_timer()->isActive());
}

void TestBarXcb::cleanup()
{
    _frame.reset();
    _settings.reset();
}

void TestBarXcb::corners_show_the_desktop()
{
    ControlPanel *panel = _frame->panel();
    const QRect bar = panel->frameGeometry();
    PatternWindow desktop(bar.adjusted(-20, -20, 20, 20));
    QVERIFY(show_and_wait_painted(&desktop));
    panel->raise();
    QTest::qWait(200);

    // No compositor blends here: the window's shape alone must cut the corners away.
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, bar.x(), bar.y(), bar.width(), bar.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const QImage behind = desktop.expected(bar);
    const int right = bar.width() - 1;
    const int bottom = bar.height() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom),
                                QPoint(right, bottom), QPoint(1, 1), QPoint(2, 0)})
        QCOMPARE(QColor(screen.pixel(corner)), QColor(behind.pixel(corner)));
    // Inside the outline the bar is as dark as ever.
    QCOMPARE(QColor(screen.pixel(3, bar.height() / 2)), QColor(0x19, 0x1c, 0x22));
    QCOMPARE(QColor(screen.pixel(bar.width() / 2, 3)), QColor(0x19, 0x1c, 0x22));
}

void TestBarXcb::long_message_stays_on_screen()
{
    // A capture into a 300-character path whose last entry is a file.
    QString folder = _settings->path();
    while (folder.size() < 260)
        folder += QStringLiteral("/a_folder_of_a_long_name");
    folder += QString(292 - folder.size(), QLatin1Char('x'));
    QVERIFY(QDir().mkpath(folder));
    const QString blocker = folder + QStringLiteral("/blocker");
    QCOMPARE(blocker.size(), 300);
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    _frame->set_output_folder(blocker);

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    QVERIFY(finished.wait(5000));
    const QString message = finished.at(0).at(1).toString();
    QVERIFY2(message.endsWith(blocker), qPrintable(message));

    ControlPanel *panel = _frame->panel();
    QLabel *shown = panel->notification;
    QTRY_VERIFY(panel->isVisible());
    QCOMPARE(shown->toolTip(), message);
    QVERIFY2(shown->text().contains(QChar(0x2026)), qPrintable(shown->text()));
    // The cause and the name stay readable; the middle of the path makes room.
    QVERIFY2(
        shown->text().startsWith(QStringLiteral("保存できませんでした: 保存先がフォルダではなく")),
        qPrintable(shown->text()));
    QVERIFY2(shown->text().endsWith(QStringLiteral("x/blocker")), qPrintable(shown->text()));
    QVERIFY(shown->width() >= shown->sizeHint().width());
    // The bar takes its whole preferred width, not Qt's two thirds of the screen for a window:
    // the message takes nothing from the size list.
    QVERIFY2(panel->size_combo->width() >= panel->size_combo->sizeHint().width(),
             qPrintable(QStringLiteral("size list %1 of %2, bar %3")
                            .arg(panel->size_combo->width())
                            .arg(panel->size_combo->sizeHint().width())
                            .arg(panel->width())));

    // Inside the usable area of its screen, right above the frame.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect bar = panel->frameGeometry();
    QVERIFY2(available.contains(bar), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(bar.x())
                                                     .arg(bar.y())
                                                     .arg(bar.width())
                                                     .arg(bar.height())));
    QCOMPARE(bar.bottom() + 1 + 6, _frame->frameGeometry().top());
    QCOMPARE(bar.x(), qBound(available.left(), _frame->x(), available.right() + 1 - bar.width()));

    // Hidden again, the bar goes back to its size and the tool tip is gone.
    QTRY_VERIFY_WITH_TIMEOUT(shown->isHidden(), 3000);
    QVERIFY(shown->toolTip().isEmpty());
    QVERIFY(panel->width() < 600);
}

void TestBarXcb::size_list_shows_its_selection()
{
    // Opened and moved on by a key, the list marks the row that Return would pick in the
    // sheet's blue, with light text, as on every platform.
    QComboBox *list = _frame->panel()->size_combo;
    list->showPopup();
    QAbstractItemView *view = list->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    QTest::keyClick(view, Qt::Key_Down);
    const QModelIndex picked = view->currentIndex();
    QCOMPARE(picked.row(), list->currentIndex() + 1);
    const QRect row(view->viewport()->mapToGlobal(view->visualRect(picked).topLeft()),
                    view->visualRect(picked).size());
    const QRect next = row.translated(0, row.height());
    const auto left_margin = [](const QRect &rect) {
        return QColor(screen_pixels(rect).pixel(1, rect.height() / 2));
    };
    QTRY_COMPARE(left_margin(row), QColor(0x17, 0x69, 0xaa));
    QCOMPARE(left_margin(next), QColor(0x30, 0x36, 0x40));

    const QImage pixels = screen_pixels(row);
    int lightest = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            lightest = std::max(lightest, qGray(pixels.pixel(x, y)));
    QVERIFY2(lightest >= 0xe8, qPrintable(QString::number(lightest)));
    list->hidePopup();
}

void TestBarXcb::size_list_arrow_keeps_the_border()
{
    // The arrow lies inside the list's light border: no button of its own whose shadow cuts
    // through the border or the list's background, or squares its corners.
    QComboBox *list = _frame->panel()->size_combo;
    const QRect box(list->mapToGlobal(QPoint(0, 0)), list->size());
    const QImage pixels = screen_pixels(box);
    const int right = box.width() - 1;
    const int bottom = box.height() - 1;
    // Every pixel the ring along the edges must have, away from the corners' curves.
    QList<std::pair<QPoint, QColor>> expected;
    const QColor border(0x7a, 0x84, 0x92);
    const QColor inside(0x30, 0x36, 0x40);
    for (int y = 4; y <= bottom - 4; ++y) {
        for (const int x : {0, right})
            expected.append({QPoint(x, y), border});
        for (const int x : {1, 2, right - 2, right - 1})
            expected.append({QPoint(x, y), inside});
    }
    for (int x = 4; x <= right - 4; ++x) {
        for (const int y : {0, bottom})
            expected.append({QPoint(x, y), border});
        for (const int y : {1, 2, bottom - 2, bottom - 1})
            expected.append({QPoint(x, y), inside});
    }
    // Round corners show the bar's background behind them.
    for (const int x : {0, right})
        for (const int y : {0, bottom})
            expected.append({QPoint(x, y), QColor(0x19, 0x1c, 0x22)});
    for (const auto &[point, colour] : expected) {
        const QColor seen(pixels.pixel(point));
        QVERIFY2(seen == colour, qPrintable(QStringLiteral("%1 at %2,%3, not %4")
                                                .arg(seen.name())
                                                .arg(point.x())
                                                .arg(point.y())
                                                .arg(colour.name())));
    }
}

void TestBarXcb::close_request_quits()
{
    QVERIFY(QFile::remove(_settings->settings_file()));
    QTimer::singleShot(0, this, [this] { send_close_request(_frame->panel()->winId()); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(5000);

    // As a close of the frame: the settings are written and the program ends with 0.
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(!_frame->isVisible());
    QVERIFY(!_frame->panel()->isVisible());
    QCOMPARE(_settings->stored(QStringLiteral("width")), QStringLiteral("1000"));
    QCOMPARE(_settings->stored(QStringLiteral("x")), QString::number(_frame->x()));
    QCOMPARE(_settings->stored(QStringLiteral("y")), QStringLiteral("60"));
}

QTEST_MAIN(TestBarXcb)
#include "tst_bar_xcb.moc"
