// The whole capture on a real X screen: the frame over a known root background, hidden,
// grabbed and written; names, failures, keys and the folder chooser. Run by run_with_xvfb.sh,
// once on one screen and once on a wide screen split into two monitors
// (QUENDRIX_TEST_MONITORS=2).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "app_constants.h"
#include "capture_frame.h"
#include "compositor_watch.h"
#include "control_panel.h"
#include "screen_grabber.h"
#include "screen_grabber_backends.h"
#include "support/fake_grabber.h"
#include "support/root_background.h"
#include "support/test_support.h"

namespace {

// The single digits are deliberate: 2024-03-05 07:08:09 has to come out zero-padded as
// 20240305_070809, the stamp in the next line.
const QDateTime FIXED_TIME(QDate(2024, 3, 5), QTime(7, 8, 9));
const QString STAMP = QStringLiteral("20240305_070809");
// The prefixes of the two outcomes. A saved capture's message is this prefix followed by the bare
// file name, so tests can compare it whole; a failure's reason varies, so tests check the prefix
// and a part of the rest.
const QString SAVED = QStringLiteral("保存しました: ");
const QString NOT_SAVED = QStringLiteral("保存できませんでした: ");

// Whether another X client could take the keyboard now: not while this program holds it.
bool keyboard_free_for_others()
{
    // A connection of its own is needed: the X server refuses a keyboard grab when another client
    // holds one, but grants it again to the client that already has it.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that object has to be disconnected
    // too. A failed connection counts as "not free".
    if (xcb_connection_has_error(other)) {
        xcb_disconnect(other);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // Waits for the server's answer. A protocol error gives a null reply, which the next line
    // counts as not free.
    xcb_grab_keyboard_reply_t *reply =
        xcb_grab_keyboard_reply(other,
                                xcb_grab_keyboard(other, 0, root, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr);
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    // The reply is allocated by xcb and freed by the caller. The std:: is needed because the local
    // variable named free hides the plain function.
    std::free(reply);
    xcb_disconnect(other); // lets go of the keyboard
    return free;
}

// Lists hidden and system entries as well, so a leftover temporary file would break the
// comparisons with an exact list of names. Sorting by name makes those lists comparable as they
// stand.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Starts a deadline of the capture's wait when the frame is hidden.
class HideWatch : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A precise timer is used because a coarse one may be some percent off, which would blur
        // the comparison with the capture's own wait. The filter sees the event before the frame
        // handles it, and passing it on leaves the hiding itself unchanged.
        if (event->type() == QEvent::Hide)
            since_hide = QDeadlineTimer(CAPTURE_DELAY_MS, Qt::PreciseTimer);
        return QObject::eventFilter(watched, event);
    }
    QDeadlineTimer since_hide;
};

} // namespace

// Each test function, and each data row of it, runs between init() and cleanup(), so it has a new
// frame and an empty output folder. The root background and the settings store are shared by the
// whole run. Most tests place the frame with show_frame(), then either go through run_capture() or
// watch capture_finished themselves when they need to look at the state in between.
class TestCaptureXcb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pixels_exact_data();
    void pixels_exact();
    void same_second_names();
    void rectangle_taken_at_trigger();
    void keys_start_capture_data();
    void keys_start_capture();
    void second_enter_while_hidden_starts_nothing();
    void waits_for_a_still_screen_data();
    void waits_for_a_still_screen();
    void keyboard_held_from_hide_to_focus_data();
    void keyboard_held_from_hide_to_focus();
    void folder_blocked_by_file_then_recovers();
    void grabber_failure_data();
    void grabber_failure();
    void choose_folder_data();
    void choose_folder();

private:
    // A frame at outer position pos with the given capture size, shown and painted.
    bool show_frame(QPoint pos, QSize capture);
    // Triggers a capture and waits for its end; the outcome and message land in the out values.
    bool run_capture(bool *ok, QString *message);
    // True when a capture has fully ended: the frame and its panel are both shown again and no
    // capture is marked as running.
    bool windows_back();
    // Runs action on the folder dialog as soon as it is open.
    void on_folder_dialog(std::function<void(QFileDialog *)> action);

    // Made with the test object, so it exists before init() builds the first frame. It is not
    // renewed between tests; choose_folder() reads the stored folder back through it.
    IsolatedSettings _isolated;
    // The picture put on the root window, from which the expected pixels are worked out.
    QImage _desktop;
    // The monitors' rectangles in desktop coordinates. With two monitors their union has a gap, so
    // the bounding rectangle is not enough to tell what is on a screen.
    QList<QRect> _screens;
    // Declared before the frame, so it is destroyed after it, the same order as in cleanup().
    std::unique_ptr<QTemporaryDir> _out;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestCaptureXcb::initTestCase()
{
    // The root background, the keyboard check and the real grabs need an X server, so another
    // platform plugin fails the run at once.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    _screens = screen_geometries();
    // Gives 0 when the variable is unset, which leaves the number of monitors unchecked.
    const int monitors = qEnvironmentVariableIntValue("QUENDRIX_TEST_MONITORS");
    if (monitors == 2) {
        QCOMPARE(_screens.size(), 2);
        QVERIFY(_screens.at(0).size() != _screens.at(1).size());
    }
    // The virtual geometry spans all monitors: for 1280x800 beside 1024x768 the picture is
    // 2304x800, and it includes the gap below the smaller one.
    _desktop = pattern_image(QGuiApplication::primaryScreen()->virtualGeometry().size());
    QVERIFY(set_root_background(_desktop));
}

void TestCaptureXcb::init()
{
    _out = std::make_unique<QTemporaryDir>();
    QVERIFY(_out->isValid());
    _frame = std::make_unique<CaptureFrame>();
    _frame->set_output_folder(_out->path());
    // A fixed clock makes the file names predictable and puts all captures of a test in the same
    // second unless the test sets another clock.
    _frame->set_clock([] { return FIXED_TIME; });
}

void TestCaptureXcb::cleanup()
{
    // The frame goes first, while the folder it writes to still exists.
    _frame.reset();
    _out.reset();
}

// Returns false if the window is not exposed, does not end up exactly at pos with the expected
// size, or its ring does not appear on the screen in time. Tests rely on the exact position, since
// they work out the captured rectangle from it.
bool TestCaptureXcb::show_frame(QPoint pos, QSize capture)
{
    _frame->set_capture_size(capture.width(), capture.height(), QStringLiteral("custom"));
    _frame->show();
    _frame->move(pos);
    if (!QTest::qWaitForWindowExposed(_frame.get()))
        return false;
    // The frame is 3 pixels wider than the capture on each side: a 301x203 capture needs a 307x209
    // window.
    if (_frame->pos() != pos || _frame->size() != capture + QSize(6, 6))
        return false;
    // The ring is really on the screen where it is on a screen at all: a capture that forgot
    // to hide the frame would show it.
    const QRect outer(pos, capture + QSize(6, 6));
    // Stays at -1 if no candidate lies on a monitor.
    QPoint ring_pixel(-1, -1);
    // Several points of the ring are tried because parts of it may be off the screen; the last one
    // on a monitor wins. For a 120x90 capture at (-57, -41) the outer rectangle ends at (68, 54),
    // and that corner is the one candidate on the screen.
    for (const QPoint &candidate :
         {outer.topLeft(), outer.bottomRight(), QPoint(outer.center().x(), outer.top() + 1),
          QPoint(outer.left() + 2, outer.center().y()), QPoint(outer.right() - 1, outer.top())}) {
        for (const QRect &screen : _screens) {
            if (screen.contains(candidate))
                ring_pixel = candidate;
        }
    }
    // With no candidate on a monitor there is nothing to look for, as when the frame is wholly
    // beyond the screen.
    if (ring_pixel.x() < 0)
        return true;
    // Reads the real screen through a grabber of its own, one pixel at a time, until the ring's
    // red shows up. Being exposed does not mean that the painted pixels have reached the screen.
    // The mask drops the alpha byte.
    auto grabber = create_screen_grabber();
    return QTest::qWaitFor([&] {
        const GrabResult grabbed = grabber->grab(QRect(ring_pixel, QSize(1, 1)));
        return !grabbed.image.isNull() && (grabbed.image.pixel(0, 0) & 0xffffff) == 0xff2d2d;
    });
}

bool TestCaptureXcb::run_capture(bool *ok, QString *message)
{
    // The spy has to exist before capture() is called, or an early signal would be missed.
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    // On a timeout or more than one signal the out values are left as they were, so callers check
    // the return value first.
    if (!finished.wait(10000) || finished.size() != 1)
        return false;
    *ok = finished.at(0).at(0).toBool();
    *message = finished.at(0).at(1).toString();
    return true;
}

bool TestCaptureXcb::windows_back()
{
    return _frame->isVisible() && _frame->panel()->isVisible() && !_frame->capture_in_progress();
}

void TestCaptureXcb::pixels_exact_data()
{
    QTest::addColumn<QPoint>("pos"); // of the frame's outer top-left
    QTest::addColumn<QSize>("capture");
    // The rows depend on the monitor layout, so each of the two runs has its own set.
    if (qEnvironmentVariableIntValue("QUENDRIX_TEST_MONITORS") == 2) {
        // Monitor A is 1280x800 at 0,0; B is 1024x768 at 1280,0; below B is a gap.
        QTest::newRow("on A, odd position") << QPoint(101, 57) << QSize(301, 203);
        // The capture starts 3 pixels in, at x = 1154, and ends at 1486: 126 columns come from A
        // and 207 from B.
        QTest::newRow("straddling A and B") << QPoint(1151, 301) << QSize(333, 211);
        // The capture covers y = 704 to 794. B ends at 767, so 64 rows show the desktop and 27 lie
        // in the gap.
        QTest::newRow("in the gap below B") << QPoint(1501, 701) << QSize(203, 91);
        // Of the 199 columns 76 are on A and 123 to its right; there the upper 114 rows are on B
        // and the lower 27 in the gap.
        QTest::newRow("A, B and the gap") << QPoint(1201, 651) << QSize(199, 141);
        // B ends at x = 2303. The capture starts at 2204, so 100 columns are on the screen and 101
        // beyond it.
        QTest::newRow("beyond B's right edge") << QPoint(2201, 99) << QSize(201, 101);
    } else {
        QTest::newRow("odd position") << QPoint(333, 217) << QSize(401, 259);
        // The ring lies just outside the left and top edges, so the capture starts exactly at (0,
        // 0).
        QTest::newRow("at the screen's corner") << QPoint(-3, -3) << QSize(64, 50);
        QTest::newRow("beyond right and bottom") << QPoint(1801, 1003) << QSize(250, 150);
        // The capture starts at (-54, -38), which leaves its lower right 66x52 pixels on the
        // screen.
        QTest::newRow("beyond left and top") << QPoint(-57, -41) << QSize(120, 90);
        QTest::newRow("wholly beyond") << QPoint(2000, 1200) << QSize(100, 60);
    }
}

void TestCaptureXcb::pixels_exact()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, capture);
    QVERIFY(show_frame(pos, capture));

    bool ok = false;
    QString message;
    QVERIFY(run_capture(&ok, &message));
    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(message, SAVED + STAMP + ".png");
    QVERIFY(windows_back());
    QCOMPARE(entries(_out->path()), QStringList{STAMP + ".png"});

    const QImage saved(QDir(_out->path()).filePath(STAMP + ".png"));
    QCOMPARE(saved.size(), capture);
    // Parts of the rectangle that lie on no monitor must still be opaque in the file.
    QVERIFY(!saved.hasAlphaChannel());
    // The ring is not part of the capture, so the rectangle starts one border width inside the
    // outer position. The monitors' rectangles go along because some of it may lie on none of
    // them.
    const QRect rect(pos + QPoint(BORDER_WIDTH, BORDER_WIDTH), capture);
    const QString difference = first_difference(saved, expected_capture(_desktop, rect, _screens));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCaptureXcb::same_second_names()
{
    QVERIFY(show_frame(QPoint(200, 150), QSize(80, 60)));
    // The first file of a second has the bare stamp; later ones count up from _001. This is also
    // their order by name, so the list can be compared with entries() below.
    const QStringList names{STAMP + ".png", STAMP + "_001.png", STAMP + "_002.png"};
    for (const QString &name : names) {
        bool ok = false;
        QString message;
        QVERIFY(run_capture(&ok, &message));
        QVERIFY2(ok, qPrintable(message));
        QCOMPARE(message, SAVED + name);
        QCOMPARE(_frame->panel()->notification->text(), message);
        QCOMPARE(_frame->panel()->notification->property("error").toBool(), false);
    }
    QCOMPARE(entries(_out->path()), names);

    // The next second starts a series of its own.
    _frame->set_clock([] { return FIXED_TIME.addSecs(1); });
    bool ok = false;
    QString message;
    QVERIFY(run_capture(&ok, &message));
    QCOMPARE(message, SAVED + "20240305_070810.png");
}

void TestCaptureXcb::rectangle_taken_at_trigger()
{
    QVERIFY(show_frame(QPoint(401, 301), QSize(64, 50)));
    // As large as the capture; a picture of another size counts as a failed grab, as
    // grabber_failure() shows.
    const QImage picture = pattern_image(QSize(64, 50));
    bool windows_visible_at_grab = false;
    HideWatch hidden;
    // Installed before capture() is called, because the frame is hidden inside that call.
    _frame->installEventFilter(&hidden);
    bool wait_over_at_grab = false;
    // Runs at the moment of the grab, the one point where the windows' state and the elapsed wait
    // matter. Both are noted here and checked after the capture has ended.
    auto fake = std::make_unique<FakeGrabber>([&](const QRect &) {
        windows_visible_at_grab = _frame->isVisible() || _frame->panel()->isVisible();
        wait_over_at_grab = hidden.since_hide.hasExpired();
        return GrabResult{picture};
    });
    // The frame takes ownership in the next line; this pointer stays good as long as the frame
    // keeps this grabber.
    FakeGrabber *grabber = fake.get();
    _frame->set_screen_grabber(std::move(fake));

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    QVERIFY(!_frame->isVisible());
    QVERIFY(!_frame->panel()->isVisible());
    // Moving the frame during the wait changes nothing about what is grabbed.
    _frame->move(700, 500);
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    // One grab, at the position held when capture() was called: (401, 301) plus the 3 pixel
    // border. Had the move counted, it would be at (703, 503).
    QCOMPARE(grabber->boxes, QList<QRect>{QRect(404, 304, 64, 50)});
    QVERIFY(!windows_visible_at_grab);
    // The grab never comes sooner than the whole wait after the frame went.
    QVERIFY(wait_over_at_grab);
    QVERIFY(windows_back());
    const QString difference =
        first_difference(QImage(QDir(_out->path()).filePath(STAMP + ".png")), picture);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestCaptureXcb::keys_start_capture_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("to_bar");
    QTest::newRow("Return on the frame") << int(Qt::Key_Return) << 0 << false;
    // Qt reports the keypad's key as Key_Enter with the keypad modifier and the main key as
    // Key_Return, so both need a row.
    QTest::newRow("keypad Enter on the frame")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
    QTest::newRow("Return in the width entry") << int(Qt::Key_Return) << 0 << true;
    QTest::newRow("keypad Enter in the width entry")
        << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
}

void TestCaptureXcb::keys_start_capture()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, to_bar);
    QVERIFY(show_frame(QPoint(300, 200), QSize(90, 70)));
    QWidget *target = _frame.get();
    if (to_bar) {
        target = _frame->panel()->width_edit;
        _frame->panel()->activateWindow();
        // The entry is in another window than the frame, so that window has to be active before
        // the entry can have the focus.
        QVERIFY(QTest::qWaitForWindowActive(_frame->panel()));
        target->setFocus();
        // A size typed but not applied stays unapplied.
        _frame->panel()->width_edit->setText(QStringLiteral("500"));
    } else {
        _frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_frame.get()));
    }

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(finished.wait(10000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    QCOMPARE(entries(_out->path()), QStringList{STAMP + ".png"});
    // The size at the start of the capture, not the 500 typed into the entry.
    QCOMPARE(QImage(QDir(_out->path()).filePath(STAMP + ".png")).size(), QSize(90, 70));
    QCOMPARE(_frame->capture_width(), 90);
}

void TestCaptureXcb::second_enter_while_hidden_starts_nothing()
{
    QVERIFY(show_frame(QPoint(300, 200), QSize(90, 70)));
    _frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_frame.get()));

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QTest::keyClick(_frame.get(), Qt::Key_Return);
    // The key is handled within keyClick(), so the capture is already running and the frame hidden
    // when it returns.
    QVERIFY(_frame->capture_in_progress());
    QVERIFY(!_frame->isVisible());
    // Everything that could start a capture, during the wait.
    QTest::keyClick(_frame.get(), Qt::Key_Return);
    // These events are sent straight to the widgets, hidden or not, so it is the frame's own
    // refusal that is tested here, not the hold on the keyboard.
    QTest::keyClick(_frame.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(_frame->panel()->width_edit, Qt::Key_Return);
    _frame->capture();
    if (auto *save = _frame->panel()->findChild<QPushButton *>(QStringLiteral("saveButton")))
        save->click();
    else
        QFAIL("no save button");

    QVERIFY(finished.wait(10000));
    QVERIFY(windows_back());
    // Long enough for a second capture's 140 ms wait and its writing.
    QTest::qWait(800);
    // One signal and one file: the extra triggers were dropped, not queued for later.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(entries(_out->path()), QStringList{STAMP + ".png"});
}

void TestCaptureXcb::waits_for_a_still_screen_data()
{
    QTest::addColumn<bool>("compositor");
    QTest::addColumn<bool>("cheap_repeats");
    QTest::addColumn<int>("changes"); // grabs that differ from the one before
    // Without a compositor, or with a grabber slow to repeat, one grab of the box alone is
    // expected, whatever would change later.
    QTest::newRow("no compositor") << false << true << 3;
    QTest::newRow("compositor, a grabber slow to repeat") << true << false << 3;
    QTest::newRow("compositor, still at once") << true << true << 0;
    QTest::newRow("compositor, fading") << true << true << 4;
}

void TestCaptureXcb::waits_for_a_still_screen()
{
    QFETCH(bool, compositor);
    QFETCH(bool, cheap_repeats);
    QFETCH(int, changes);
    QVERIFY(show_frame(QPoint(401, 301), QSize(64, 50)));
    const QRect box(404, 304, 64, 50);
    // The area both windows covered, which may still show them while a compositor fades them out.
    const QRect watched = _frame->frameGeometry() | _frame->panel()->frameGeometry();
    // If the two rectangles were equal, the checks below could not tell a grab of the whole area
    // from one of the box.
    QVERIFY(watched.contains(box) && watched != box);
    // The screen as a fade would leave it: a pixel outside the box (on the ring, say) changes
    // until the grab numbered changes.
    const QImage screen = pattern_image(watched.size()).convertToFormat(QImage::Format_RGB32);
    int grab = 0;
    auto fake = std::make_unique<FakeGrabber>([&](const QRect &asked) {
        QImage image = pattern_image(asked.size()).convertToFormat(QImage::Format_RGB32);
        // The red value counts the grabs up to the limit. With 4 changes the grabs give 0, 1, 2,
        // 3, 4, 4: the fifth and sixth agree, which makes changes + 2 = 6 grabs. With none, the
        // first two agree.
        image.setPixel(0, 0, qRgb(qMin(grab++, changes), 0, 0));
        return GrabResult{image};
    });
    fake->cheap_repeats = cheap_repeats;
    FakeGrabber *grabber = fake.get();
    _frame->set_screen_grabber(std::move(fake));
    _frame->compositor_watch()->set_active(compositor);

    bool ok = false;
    QString message;
    QVERIFY(run_capture(&ok, &message));
    QVERIFY2(ok, qPrintable(message));
    if (compositor && cheap_repeats) {
        // Both windows' place, grabbed until two grabs agree; the box is cut from the last.
        QCOMPARE(grabber->boxes, QList<QRect>(changes + 2, watched));
    } else {
        QCOMPARE(grabber->boxes, QList<QRect>{box});
    }
    // In the repeated case the box is cut out of the larger picture, so its desktop position is
    // shifted by the area's top left corner.
    const QImage expected = compositor && cheap_repeats
                                ? screen.copy(box.translated(-watched.topLeft()))
                                : pattern_image(box.size());
    const QString difference =
        first_difference(QImage(QDir(_out->path()).filePath(STAMP + ".png")), expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QVERIFY(windows_back());
}

void TestCaptureXcb::keyboard_held_from_hide_to_focus_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("saved") << "saved";
    QTest::newRow("the grab fails") << "grab fails";
    QTest::newRow("waiting for a still screen") << "compositor";
    QTest::newRow("the frame goes during the capture") << "frame goes";
}

void TestCaptureXcb::keyboard_held_from_hide_to_focus()
{
    QFETCH(QString, how);
    QVERIFY(show_frame(QPoint(300, 200), QSize(90, 70)));
    _frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(_frame.get()));
    // The starting point: if something else held the keyboard already, the checks below would
    // prove nothing about the frame.
    QVERIFY(keyboard_free_for_others());

    // Starts as true, so the check below fails if the grabber is not called at all; a grab that
    // finds the keyboard held turns it false.
    bool free_while_hidden = true;
    auto fake = std::make_unique<FakeGrabber>([&](const QRect &asked) {
        free_while_hidden = free_while_hidden && keyboard_free_for_others();
        return how == "grab fails" ? GrabResult{} : GrabResult{pattern_image(asked.size())};
    });
    // Both this and an active compositor are needed for the repeated grabs, so that row keeps the
    // windows hidden over several of them.
    fake->cheap_repeats = how == "compositor";
    _frame->set_screen_grabber(std::move(fake));
    _frame->compositor_watch()->set_active(how == "compositor");

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->capture();
    // Already held when capture() returns, before the event loop has run again; otherwise keys
    // typed right after the hiding could reach another program.
    QVERIFY(!keyboard_free_for_others());
    if (how == "frame goes") {
        // Destroying the frame in mid-capture has to release the keyboard too. No signal can
        // follow, so the row ends here, and the reset() in cleanup() then does nothing.
        _frame.reset();
        QVERIFY(keyboard_free_for_others());
        return;
    }
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.at(0).at(0).toBool(), how != "grab fails");
    QVERIFY(!free_while_hidden);
    // Back with the focus, the frame lets the keyboard go.
    QVERIFY(QTest::qWaitForWindowActive(_frame.get()));
    // The release may come a little after the window becomes active, so it is waited for.
    QTRY_VERIFY(keyboard_free_for_others());
}

void TestCaptureXcb::folder_blocked_by_file_then_recovers()
{
    QVERIFY(show_frame(QPoint(250, 250), QSize(70, 50)));
    const QString blocker = QDir(_out->path()).filePath("captures");
    {
        // The inner block closes the file, so its content is on disk before the capture meets it.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("a file, not a folder");
    }
    // The folder asked for lies below a plain file, so it cannot be created, whatever the
    // permissions.
    _frame->set_output_folder(QDir(blocker).filePath("2024"));

    bool ok = true;
    QString message;
    QVERIFY(run_capture(&ok, &message));
    QVERIFY(!ok);
    QVERIFY2(message.startsWith(NOT_SAVED), qPrintable(message));
    // The message has to name the path that is in the way, written with the platform's separators.
    QVERIFY2(message.contains(QDir::toNativeSeparators(blocker)), qPrintable(message));
    QVERIFY(windows_back());
    QVERIFY(_frame->panel()->notification->isVisible());
    // The label shows what fits the screen (a long folder path is shortened); its tool tip the
    // whole message.
    QCOMPARE(_frame->panel()->notification->toolTip(), message);
    QVERIFY(_frame->panel()->notification->text().startsWith(NOT_SAVED));
    QCOMPARE(_frame->panel()->notification->property("error").toBool(), true);
    QCOMPARE(entries(_out->path()), QStringList{"captures"});

    // Still usable: a folder several levels deep that does not exist yet is made.
    _frame->set_output_folder(QDir(_out->path()).filePath("good/deeper/still"));
    QVERIFY(run_capture(&ok, &message));
    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(message, SAVED + STAMP + ".png");
    QCOMPARE(_frame->panel()->notification->property("error").toBool(), false);
    QCOMPARE(entries(_frame->output_folder()), QStringList{STAMP + ".png"});
}

void TestCaptureXcb::grabber_failure_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected_part");
    QTest::newRow("null image with a reason") << "reason"
                                              << "テスト用の失敗";
    // With no reason from the grabber the message still has to say something of its own about the
    // screen.
    QTest::newRow("null image without a reason") << "silent"
                                                 << "画面";
    QTest::newRow("image of the wrong size") << "wrong size"
                                             << "画面";
    QTest::newRow("platform without a grabber")
        << "unsupported"
        << "この環境（wayland）では画面をキャプチャできません";
}

void TestCaptureXcb::grabber_failure()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected_part);
    QVERIFY(show_frame(QPoint(250, 250), QSize(70, 50)));
    if (kind == "reason")
        _frame->set_screen_grabber(std::make_unique<FakeGrabber>(
            GrabResult{QImage(),
                       {.cause = GrabFailure::Cause::PortalError,
                        .detail = QStringLiteral("テスト用の失敗")}}));
    else if (kind == "silent")
        _frame->set_screen_grabber(std::make_unique<FakeGrabber>(GrabResult{}));
    else if (kind == "wrong size")
        _frame->set_screen_grabber(
            std::make_unique<FakeGrabber>(GrabResult{pattern_image(QSize(69, 50))}));
    else
        _frame->set_screen_grabber(
            std::make_unique<UnsupportedScreenGrabber>(QStringLiteral("wayland")));

    bool ok = true;
    QString message;
    QVERIFY(run_capture(&ok, &message));
    QVERIFY(!ok);
    QVERIFY2(message.startsWith(NOT_SAVED), qPrintable(message));
    QVERIFY2(message.contains(expected_part), qPrintable(message));
    // At least three characters have to follow the prefix, so a message without a reason fails.
    QVERIFY(message.size() > NOT_SAVED.size() + 2);
    QCOMPARE(_frame->panel()->notification->property("error").toBool(), true);
    QVERIFY(windows_back());
    // A failed capture leaves nothing behind, not even an empty or temporary file.
    QCOMPARE(entries(_out->path()), QStringList());

    // With the real grabber back, the next capture works.
    _frame->set_screen_grabber(create_screen_grabber());
    QVERIFY(run_capture(&ok, &message));
    QVERIFY2(ok, qPrintable(message));
    QCOMPARE(entries(_out->path()), QStringList{STAMP + ".png"});
}

// Has to be called before the dialog is opened: choose_folder() returns once the dialog is closed,
// so whatever acts on it must run from a timer inside the dialog's own event loop.
void TestCaptureXcb::on_folder_dialog(std::function<void(QFileDialog *)> action)
{
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    // The timer and the action are captured by value because this function returns long before the
    // dialog appears.
    connect(timer, &QTimer::timeout, this, [timer, action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before the action runs, since the action may process events and a further tick
        // would run it twice. The timer cannot be deleted outright inside its own signal, hence
        // deleteLater().
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void TestCaptureXcb::choose_folder_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("choose button") << "accept" << true;
    QTest::newRow("Return in the dialog") << "return" << true;
    QTest::newRow("cancelled") << "reject" << false;
}

void TestCaptureXcb::choose_folder()
{
    QFETCH(QString, how);
    QFETCH(bool, chosen);
    QVERIFY(show_frame(QPoint(250, 250), QSize(70, 50)));
    const QString start = QDir(_out->path()).filePath("start");
    const QString target = QDir(_out->path()).filePath("picked");
    // Both folders exist beforehand, so the dialog can open in one and move to the other.
    QVERIFY(QDir().mkpath(start));
    QVERIFY(QDir().mkpath(target));
    _frame->set_output_folder(start);
    const QString tip_before = _frame->panel()->folder_button->toolTip();
    QCOMPARE(tip_before, QStringLiteral("保存先を変更\n現在: ") + QDir::toNativeSeparators(start));

    bool dialog_seen = false;
    bool windows_visible_meanwhile = false;
    QString caption;
    QString start_folder;
    // The captured locals outlive the action, which runs while choose_folder() below has not yet
    // returned.
    on_folder_dialog([&](QFileDialog *dialog) {
        dialog_seen = true;
        windows_visible_meanwhile = _frame->isVisible() && _frame->panel()->isVisible();
        caption = dialog->windowTitle();
        start_folder = dialog->directory().absolutePath();
        // Done in all three cases, so the cancelled row shows that a folder browsed to but not
        // chosen is ignored.
        dialog->setDirectory(target);
        if (how == "accept") {
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides its override
        } else if (how == "return") {
            // The dialog's key, not the capture's: no capture may start.
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : dialog, Qt::Key_Return);
        } else {
            dialog->reject();
        }
    });
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    _frame->choose_folder();

    QVERIFY(dialog_seen);
    QVERIFY(windows_visible_meanwhile);
    QCOMPARE(caption, QStringLiteral("保存先フォルダを選択"));
    QCOMPARE(start_folder, start);
    const QString expected = chosen ? target : start;
    QCOMPARE(_frame->output_folder(), expected);
    QCOMPARE(_frame->panel()->folder_button->toolTip(),
             QStringLiteral("保存先を変更\n現在: ") + QDir::toNativeSeparators(expected));
    // Cancelling leaves the folder given to set_output_folder() above in the settings.
    QCOMPARE(_isolated.stored(QStringLiteral("outputFolder")), QDir::toNativeSeparators(expected));

    // Longer than the capture's wait, so a capture wrongly started by the Return key would show up
    // as running or finished, or as a file in the chosen folder.
    QTest::qWait(300);
    QCOMPARE(finished.size(), 0);
    QVERIFY(!_frame->capture_in_progress());
    QCOMPARE(entries(target), QStringList());
}

QTEST_MAIN(TestCaptureXcb)
#include "tst_capture_xcb.moc"
