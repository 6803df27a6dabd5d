// The frame's own keys on a real X window: the key presses come from the X server (xdotool,
// through XTEST), so they reach only the window that really has the keyboard focus.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <memory>
#include <set>
#include <utility>

#include "app_constants.h"
#include "capture_frame.h"
#include "control_panel.h"
#include "screen_grabber.h"
#include "support/fake_grabber.h"
#include "support/pattern_window.h"
#include "support/test_support.h"

namespace {

// Counts the key presses (modifiers alone don't count) that reach a widget, so a test knows
// when the X server's events have been delivered, also for keys that change nothing.
class KeyCounter : public QObject
{
public:
    // Installing the filter hands over no ownership. A counter is a local of its test, and Qt
    // drops the filter when the counter is destroyed, so it has to live as long as its count is
    // read.
    explicit KeyCounter(QWidget *widget) { widget->installEventFilter(this); }
    int presses = 0;

protected:
    // The filter runs before the widget handles the event, and returning false lets the key
    // through unchanged, so counting never alters what is being tested.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            // Ctrl+Shift+Right arrives as three presses, Control, Shift and Right. Only the last
            // counts, so presses becomes 1 however many modifiers are held.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key != Qt::Key_Shift && key != Qt::Key_Control)
                ++presses;
        }
        return false;
    }
};

// Records every key press the application handles, once each however far it propagates and
// whether a widget or a shortcut took it, so a test knows when the X server's keys have all
// arrived.
class KeyLog : public QObject
{
public:
    // A filter on the application sees events for every object, so the log works whichever window
    // has the keyboard, also when a key closes that window.
    KeyLog() { qApp->installEventFilter(this); }
    int presses() const { return int(_seen.size()); }

protected:
    // A key that a shortcut takes never arrives as a KeyPress, but Qt offers it as a
    // ShortcutOverride first. Listening for both catches keys that go either way.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Shift && key->key() != Qt::Key_Control)
                _seen.insert({key->timestamp(), key->key()});
        }
        return false;
    }

private:
    // Timestamp and key together identify one press. The same press seen again, as an override, by
    // a window or by a parent widget, adds nothing, while two Downs in a row differ in their
    // timestamps and count as two.
    std::set<std::pair<quint64, int>> _seen;
};

// Types one key or several, separated by spaces.
bool type_keys(const QString &keys)
{
    // "Down Return" becomes the call xdotool key Down Return. The call blocks until xdotool exits
    // without running the event loop, so true means that the keys were sent, not that they were
    // handled; callers wait for the effect afterwards.
    return QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} +
                                                            keys.split(QLatin1Char(' '))) == 0;
}

// Reads the clipboard the way another program does, while this one serves it.
QByteArray read_clipboard(const QString &target, bool *ok)
{
    // The test program owns the clipboard and must answer xclip's request from its event loop. The
    // spy's wait keeps that loop running, whereas a blocking waitForFinished() would leave both
    // programs waiting for each other.
    QProcess xclip;
    QSignalSpy finished(&xclip, &QProcess::finished);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), target, QStringLiteral("-o")});
    *ok =
        finished.wait(10000) && xclip.exitStatus() == QProcess::NormalExit && xclip.exitCode() == 0;
    // The output means something only when ok is true; after a timeout or a failed run it may be
    // empty or cut short.
    return xclip.readAllStandardOutput();
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each data row, so every
// row starts with a new store and a new frame of 1000 x 600 at (200, 240), and no row depends on
// another.
class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void arrows_move_or_resize_data();
    void arrows_move_or_resize();
    void store_written_after_delay();
    void resize_clamps_data();
    void resize_clamps();
    void keys_in_bar_entry_stay_there_data();
    void keys_in_bar_entry_stay_there();
    void arrows_in_bar_list_pick_presets();
    void capture_from_bar_gives_frame_the_keys();
    void keys_in_open_list_stay_there_data();
    void keys_in_open_list_stay_there();
    void shortcuts_return_when_list_closes();
    void shortcuts_work_under_a_tool_tip();
    void keys_in_folder_dialog_stay_there_data();
    void keys_in_folder_dialog_stay_there();
    void copy_puts_capture_on_clipboard();
    void failed_copy_leaves_clipboard();

private:
    // Nothing in this class creates the folder, so its mere existence tells a test that a capture
    // went to disk.
    QString _output_folder() const { return QDir(_settings->path()).filePath("out"); }
    bool _activate_frame();
    // Gives the popup's window, which belongs to the combo box, or null if the list did not open.
    QWidget *_open_size_list();

    // Declared before the frame, so that even without cleanup() the frame would be destroyed first
    // and the store after it.
    std::unique_ptr<IsolatedSettings> _settings;
    std::unique_ptr<CaptureFrame> _frame;
};

void TestKeys::initTestCase()
{
    // Another platform skips the whole class, but on xcb a missing tool is a failure, so that an
    // incomplete setup can't pass for a good run.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs real X windows");
    for (const char *tool : {"xdotool", "xclip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1 is missing").arg(QLatin1String(tool))));
    }
}

void TestKeys::init()
{
    // The store must be isolated and filled before the frame is constructed, because the frame
    // takes its place, size and folder from it.
    _settings = std::make_unique<IsolatedSettings>();
    _settings->write_raw(QStringLiteral("[General]\nwidth=1000\nheight=600\nx=200\ny=240\n"
                                        "sizeMode=preset\noutputFolder=%1\n")
                             .arg(_output_folder())
                             .toUtf8());
    _frame = std::make_unique<CaptureFrame>();
    // As main does it.
    _frame->show();
    _frame->raise();
    _frame->activateWindow();
    // The X server grants the focus asynchronously. Keys typed before this would go to whatever
    // window had the keyboard until then.
    QVERIFY(QTest::qWaitForWindowActive(_frame.get()));
    QVERIFY(_frame->hasFocus());
    // The first show's move schedules a save; let it pass so it can't be taken for a key's.
    QTRY_VERIFY(!_frame->settings_save_timer()->isActive());
    QCOMPARE(_frame->pos(), QPoint(200, 240));
}

void TestKeys::cleanup()
{
    // The frame goes before its store, so that it never runs without the isolated settings.
    _frame.reset();
    _settings.reset();
}

bool TestKeys::_activate_frame()
{
    // Needed once another window has been shown or activated. An active window is not enough: the
    // frame widget itself must have the focus for its keys to arrive.
    _frame->raise();
    _frame->activateWindow();
    return QTest::qWaitForWindowActive(_frame.get()) && _frame->hasFocus();
}

// In each row just one of moved and grown is not zero: Ctrl turns a move into a resize, and Shift
// turns the step from 1 into 10. Ctrl+Shift+Left, for example, takes 1000 x 600 to 990 x 600 and
// leaves the position alone.
void TestKeys::arrows_move_or_resize_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QPoint>("moved");
    QTest::addColumn<QSize>("grown");

    QTest::newRow("Right") << "Right" << QPoint(1, 0) << QSize(0, 0);
    QTest::newRow("Left") << "Left" << QPoint(-1, 0) << QSize(0, 0);
    QTest::newRow("Down") << "Down" << QPoint(0, 1) << QSize(0, 0);
    QTest::newRow("Up") << "Up" << QPoint(0, -1) << QSize(0, 0);
    QTest::newRow("Shift+Right") << "shift+Right" << QPoint(10, 0) << QSize(0, 0);
    QTest::newRow("Shift+Left") << "shift+Left" << QPoint(-10, 0) << QSize(0, 0);
    QTest::newRow("Shift+Down") << "shift+Down" << QPoint(0, 10) << QSize(0, 0);
    QTest::newRow("Shift+Up") << "shift+Up" << QPoint(0, -10) << QSize(0, 0);
    // Qt reports this as the same Right key with the keypad modifier added, which must not count
    // as Ctrl or Shift.
    QTest::newRow("keypad Right") << "KP_Right" << QPoint(1, 0) << QSize(0, 0);
    QTest::newRow("Ctrl+Right") << "ctrl+Right" << QPoint(0, 0) << QSize(1, 0);
    QTest::newRow("Ctrl+Left") << "ctrl+Left" << QPoint(0, 0) << QSize(-1, 0);
    QTest::newRow("Ctrl+Down") << "ctrl+Down" << QPoint(0, 0) << QSize(0, 1);
    QTest::newRow("Ctrl+Up") << "ctrl+Up" << QPoint(0, 0) << QSize(0, -1);
    QTest::newRow("Ctrl+Shift+Right") << "ctrl+shift+Right" << QPoint(0, 0) << QSize(10, 0);
    QTest::newRow("Ctrl+Shift+Left") << "ctrl+shift+Left" << QPoint(0, 0) << QSize(-10, 0);
    QTest::newRow("Ctrl+Shift+Down") << "ctrl+shift+Down" << QPoint(0, 0) << QSize(0, 10);
    QTest::newRow("Ctrl+Shift+Up") << "ctrl+shift+Up" << QPoint(0, 0) << QSize(0, -10);
}

void TestKeys::arrows_move_or_resize()
{
    QFETCH(QString, keys);
    QFETCH(QPoint, moved);
    QFETCH(QSize, grown);
    // The row's expected growth decides the expected mode as well: a resize by even one pixel
    // leaves the preset mode, a move keeps it.
    const bool resize = grown != QSize(0, 0);

    const QPoint start = _frame->pos();
    const QPoint bar_start = _frame->panel()->pos();
    KeyCounter counter(_frame.get());
    QVERIFY(type_keys(keys));
    // The filter counts the press just before the frame handles it, but both happen within one
    // delivery. When this wait returns to the test, the frame has already reacted and can be
    // checked without retrying.
    QTRY_COMPARE(counter.presses, 1);

    const QSize size = QSize(1000, 600) + grown;
    QCOMPARE(_frame->pos(), start + moved);
    QCOMPARE(QSize(_frame->capture_width(), _frame->capture_height()), size);
    // The border lies outside the capture size on both sides, so 1000 x 600 makes a window of 1006
    // x 606.
    QCOMPARE(_frame->size(), size + QSize(2 * BORDER_WIDTH, 2 * BORDER_WIDTH));
    QCOMPARE(_frame->size_mode(), resize ? QStringLiteral("custom") : QStringLiteral("preset"));
    QCOMPARE(_frame->panel()->width_edit->text(), QString::number(size.width()));
    QCOMPARE(_frame->panel()->height_edit->text(), QString::number(size.height()));
    // The bar sits left-aligned above the frame: it follows moves, and a resize at the right or
    // bottom edge leaves it where it was.
    QCOMPARE(_frame->panel()->pos(), bar_start + moved);
    QVERIFY(_frame->hasFocus());

    // The store is polled because the frame saves only after a delay; the window's own state above
    // needed no waiting.
    QTRY_COMPARE(_settings->stored("x").toInt(), start.x() + moved.x());
    QTRY_COMPARE(_settings->stored("y").toInt(), start.y() + moved.y());
    QTRY_COMPARE(_settings->stored("width").toInt(), size.width());
    QTRY_COMPARE(_settings->stored("height").toInt(), size.height());
    // Not retried: the mode is expected to come with the same save as the size.
    QCOMPARE(_settings->stored("sizeMode"), _frame->size_mode());
}

// Checks both halves of the delay: right after a key the store still holds the old value, and
// later it holds the new one.
void TestKeys::store_written_after_delay()
{
    // Synchronous key events, so that "right after the key" is certain.
    QTest::keyClick(_frame.get(), Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(_frame->pos(), QPoint(210, 240));
    // No event loop has run since the key, so the timer can't have fired yet and the old 200 must
    // still be stored.
    QVERIFY(_frame->settings_save_timer()->isActive());
    QCOMPARE(_settings->stored("x").toInt(), 200);
    QTRY_COMPARE(_settings->stored("x").toInt(), 210);

    // The second key comes only after the first save has landed, so it also shows that the timer
    // can be started again, this time by a resize.
    QTest::keyClick(_frame.get(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(_frame->capture_height(), 601);
    QVERIFY(_frame->settings_save_timer()->isActive());
    QCOMPARE(_settings->stored("height").toInt(), 600);
    QTRY_COMPARE(_settings->stored("height").toInt(), 601);
    QCOMPARE(_settings->stored("sizeMode"), QStringLiteral("custom"));
}

// The limits are 50 and 16384 for width and height alike. A step that would pass one is cut short,
// not refused: 16380 + 10 would be 16390 and becomes 16384, and 59 - 10 would be 49 and becomes
// 50.
void TestKeys::resize_clamps_data()
{
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("widest stays") << QSize(16384, 100) << "ctrl+Right" << QSize(16384, 100);
    QTest::newRow("10 wider stops at 16384")
        << QSize(16380, 100) << "ctrl+shift+Right" << QSize(16384, 100);
    QTest::newRow("narrowest stays") << QSize(50, 100) << "ctrl+Left" << QSize(50, 100);
    // Reaches the limit exactly, with nothing to cut off.
    QTest::newRow("51 narrower is 50") << QSize(51, 100) << "ctrl+Left" << QSize(50, 100);
    QTest::newRow("10 narrower stops at 50")
        << QSize(55, 100) << "ctrl+shift+Left" << QSize(50, 100);
    QTest::newRow("tallest stays") << QSize(100, 16384) << "ctrl+Down" << QSize(100, 16384);
    QTest::newRow("10 taller stops at 16384")
        << QSize(100, 16379) << "ctrl+shift+Down" << QSize(100, 16384);
    QTest::newRow("lowest stays") << QSize(100, 50) << "ctrl+Up" << QSize(100, 50);
    QTest::newRow("10 lower stops at 50") << QSize(100, 59) << "ctrl+shift+Up" << QSize(100, 50);
}

void TestKeys::resize_clamps()
{
    QFETCH(QSize, start);
    QFETCH(QString, keys);
    QFETCH(QSize, expected);

    // Started as a preset on purpose, so that the change to custom shows even in the rows where
    // the size itself can't change.
    _frame->set_capture_size(start.width(), start.height(), QStringLiteral("preset"));
    const QPoint top_left = _frame->pos();
    KeyCounter counter(_frame.get());
    QVERIFY(type_keys(keys));
    QTRY_COMPARE(counter.presses, 1);

    QCOMPARE(QSize(_frame->capture_width(), _frame->capture_height()), expected);
    QCOMPARE(_frame->size(), expected + QSize(2 * BORDER_WIDTH, 2 * BORDER_WIDTH));
    // Resizing moves the right or bottom edge only, and the top left corner stays put also when
    // the step is clamped.
    QCOMPARE(_frame->pos(), top_left);
    QCOMPARE(_frame->size_mode(), QStringLiteral("custom"));
    QTRY_COMPARE(_settings->stored("width").toInt(), expected.width());
    QTRY_COMPARE(_settings->stored("height").toInt(), expected.height());
    // Retried, unlike in arrows_move_or_resize(): in a row such as "widest stays" the expected
    // size may be in the store before the key's change of mode is saved.
    QTRY_COMPARE(_settings->stored("sizeMode"), QStringLiteral("custom"));
}

// The cursor column is where the cursor must end up, starting from 1.
void TestKeys::keys_in_bar_entry_stay_there_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("cursor");

    // The entry holds "300" with the cursor after the "3".
    QTest::newRow("Left") << "Left" << 0;
    QTest::newRow("Right") << "Right" << 2;
    QTest::newRow("Shift+Left") << "shift+Left" << 0;
    QTest::newRow("Shift+Right") << "shift+Right" << 2;
    QTest::newRow("Ctrl+Left") << "ctrl+Left" << 0;
    // "300" is a single word, so a step by word from 1 runs to its end at 3, and Ctrl+Left runs to
    // 0.
    QTest::newRow("Ctrl+Right") << "ctrl+Right" << 3;
    QTest::newRow("Ctrl+Shift+Right") << "ctrl+shift+Right" << 3;
    // The entry ignores these; they must not travel on to the frame.
    QTest::newRow("Up") << "Up" << 1;
    QTest::newRow("Ctrl+Down") << "ctrl+Down" << 1;
    // Ctrl+C is the frame's copy shortcut as well, so this row also depends on the check that no
    // capture is in progress.
    QTest::newRow("Ctrl+C") << "ctrl+c" << 1;
}

void TestKeys::keys_in_bar_entry_stay_there()
{
    QFETCH(QString, keys);
    QFETCH(int, cursor);

    // The custom width is what puts "300" into the entry.
    _frame->set_capture_size(300, 200, QStringLiteral("custom"));
    QLineEdit *entry = _frame->panel()->width_edit;
    QVERIFY(entry->isVisible());
    // The bar is a window of its own: it has to become the active window, and the entry its focus
    // widget, before typed keys can reach the entry.
    _frame->panel()->activateWindow();
    entry->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(_frame->panel()));
    QTRY_VERIFY(entry->hasFocus());
    // A position inside the text leaves room for a step to either side, so an arrow that the entry
    // failed to take would show.
    entry->setCursorPosition(1);
    const QRect geometry = _frame->geometry();

    KeyCounter counter(entry);
    QVERIFY(type_keys(keys));
    QTRY_COMPARE(counter.presses, 1);

    QCOMPARE(entry->cursorPosition(), cursor);
    QCOMPARE(entry->text(), QStringLiteral("300"));
    QCOMPARE(_frame->geometry(), geometry);
    QCOMPARE(QSize(_frame->capture_width(), _frame->capture_height()), QSize(300, 200));
    QVERIFY(!_frame->settings_save_timer()->isActive());
    QVERIFY(!_frame->capture_in_progress());
    QVERIFY(_frame->isVisible());
}

void TestKeys::arrows_in_bar_list_pick_presets()
{
    QComboBox *list = _frame->panel()->size_combo;
    // The first preset is the size that init() stored, so one Down must lead to index 1.
    QCOMPARE(list->currentIndex(), 0);
    _frame->panel()->activateWindow();
    list->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(_frame->panel()));
    QTRY_VERIFY(list->hasFocus());
    const QPoint position = _frame->pos();

    KeyCounter counter(list);
    // The list stays closed here, and a closed combo box changes its item at once, whereas an open
    // one only moves its highlight until Return.
    QVERIFY(type_keys(QStringLiteral("Down")));
    QTRY_COMPARE(counter.presses, 1);

    // The list's own meaning: the next preset, and the frame stays where it is.
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(QSize(_frame->capture_width(), _frame->capture_height()),
             QSize(PRESETS[1].first, PRESETS[1].second));
    QCOMPARE(_frame->size_mode(), QStringLiteral("preset"));
    QCOMPARE(_frame->pos(), position);
}

void TestKeys::capture_from_bar_gives_frame_the_keys()
{
    _frame->set_capture_size(300, 200, QStringLiteral("custom"));
    QLineEdit *entry = _frame->panel()->width_edit;
    _frame->panel()->activateWindow();
    entry->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(_frame->panel()));
    QTRY_VERIFY(entry->hasFocus());

    // Return is application-wide: it saves from the bar's entry too.
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QVERIFY(type_keys(QStringLiteral("Return")));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));

    // The capture must end with the keyboard on the frame and not back in the entry, where
    // Shift+Left would select text instead of moving the frame by 10.
    QTRY_VERIFY(_frame->hasFocus());
    const QPoint before = _frame->pos();
    QVERIFY(type_keys(QStringLiteral("shift+Left")));
    QTRY_COMPARE(_frame->pos(), before - QPoint(10, 0));
    QCOMPARE(entry->text(), QStringLiteral("300"));
}

QWidget *TestKeys::_open_size_list()
{
    QComboBox *list = _frame->panel()->size_combo;
    // The view lives in a separate popup window, and that window's visibility tells whether the
    // list is open.
    QWidget *popup = list->view()->window();
    const QPoint centre = list->mapToGlobal(list->rect().center());
    // The click comes from the X server like the keys do. Qt's global coordinates are passed on as
    // they are, which fits as long as one of its units is one X pixel.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(centre.x()),
                       QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
    if (!QTest::qWaitFor([popup] { return popup->isVisible(); }))
        return nullptr;
    return popup;
}

// The index column is the item selected at the end. Down only moves the highlight, so "Down
// Escape" must come back to 0, while "Down Down KP_Enter" settles on 2. The closed column tells
// whether the keys themselves shut the list.
void TestKeys::keys_in_open_list_stay_there_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("closed");

    // The list opens on its first item, 1000 x 600.
    QTest::newRow("Down, Return picks") << "Down Return" << 1 << true;
    QTest::newRow("keypad Enter picks") << "Down Down KP_Enter" << 2 << true;
    QTest::newRow("Escape closes") << "Escape" << 0 << true;
    QTest::newRow("Down, Escape cancels") << "Down Escape" << 0 << true;
    QTest::newRow("Ctrl+C") << "ctrl+c" << 0 << false;
    QTest::newRow("Left, Right") << "Left Right" << 0 << false;
    QTest::newRow("Shift+Left") << "shift+Left" << 0 << false;
    QTest::newRow("Ctrl+Right") << "ctrl+Right" << 0 << false;
    QTest::newRow("Ctrl+Shift+Down") << "ctrl+shift+Down" << 0 << false;
}

void TestKeys::keys_in_open_list_stay_there()
{
    QFETCH(QString, keys);
    QFETCH(int, index);
    QFETCH(bool, closed);

    QWidget *popup = _open_size_list();
    QVERIFY(popup);
    const QPoint position = _frame->pos();
    QList<std::shared_ptr<QSignalSpy>> fired;
    // A spy can't be copied, so the list holds them through shared pointers. One for each shortcut
    // shows that none fired, even one whose action would leave no trace.
    for (QShortcut *shortcut : _frame->shortcuts())
        fired.append(std::make_shared<QSignalSpy>(shortcut, &QShortcut::activated));
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);

    // Created after the list is open and watching the whole application, since the keys go to the
    // popup and not to a widget known beforehand.
    KeyLog log;
    QVERIFY(type_keys(keys));
    QTRY_COMPARE(log.presses(), int(keys.split(QLatin1Char(' ')).size()));

    // The list did what lists do, and nothing else happened: no shortcut, no capture, no
    // quit, no move or resize of the frame.
    QCOMPARE(popup->isHidden(), closed);
    QCOMPARE(_frame->panel()->size_combo->currentIndex(), index);
    // Picking an item must also have resized the frame to that preset; for index 0 this means that
    // the size never changed.
    QCOMPARE(QSize(_frame->capture_width(), _frame->capture_height()),
             QSize(PRESETS[index].first, PRESETS[index].second));
    for (const auto &spy : fired)
        QCOMPARE(spy->count(), 0);
    QVERIFY(!_frame->capture_in_progress());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(_frame->pos(), position);
    QVERIFY(_frame->isVisible());
    QVERIFY(!QFileInfo::exists(_output_folder()));
    // An open popup keeps hold of the keyboard, so the rows that leave the list open close it
    // before the frame is destroyed.
    if (!closed)
        QVERIFY(type_keys(QStringLiteral("Escape")));
    QTRY_VERIFY(popup->isHidden());
}

void TestKeys::shortcuts_return_when_list_closes()
{
    QWidget *popup = _open_size_list();
    QVERIFY(popup);
    QVERIFY(type_keys(QStringLiteral("Escape")));
    QTRY_VERIFY(popup->isHidden());

    // Closed, the list gives the keys back: Return saves again, from whichever window has them.
    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QVERIFY(type_keys(QStringLiteral("Return")));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    // Exactly one file: the shortcut must come back once, not fire a second time for the same key.
    QCOMPARE(QDir(_output_folder()).entryList({QStringLiteral("*.png")}).size(), 1);
}

void TestKeys::shortcuts_work_under_a_tool_tip()
{
    // A tool tip is no popup: it takes no keys, and Return still saves.
    QPushButton *swap = _frame->panel()->swap_button;
    QToolTip::showText(swap->mapToGlobal(swap->rect().center()), swap->toolTip(), swap);
    QTRY_VERIFY(QToolTip::isVisible());
    // This is the premise of the test: the open size list counts as a popup in Qt, a tool tip does
    // not.
    QVERIFY(!QApplication::activePopupWidget());

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QVERIFY(type_keys(QStringLiteral("Return")));
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
}

void TestKeys::keys_in_folder_dialog_stay_there_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("result");
    QTest::newRow("Escape cancels") << "Escape" << int(QDialog::Rejected);
    QTest::newRow("Return chooses") << "Return" << int(QDialog::Accepted);
}

void TestKeys::keys_in_folder_dialog_stay_there()
{
    QFETCH(QString, keys);
    QFETCH(int, result);
    const QString start = _settings->path();
    // Both rows must end with this folder: Escape keeps it, and Return accepts the folder that the
    // dialog opened on.
    _frame->set_output_folder(start);
    QList<std::shared_ptr<QSignalSpy>> fired;
    for (QShortcut *shortcut : _frame->shortcuts())
        fired.append(std::make_shared<QSignalSpy>(shortcut, &QShortcut::activated));

    // The dialog runs its own event loop: the keys are typed from inside it.
    int finished_with = -1;
    // The timer fires only once choose_folder() runs the dialog's loop. Capturing locals by
    // reference works because this function does not return before that loop has ended.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // Three things must hold before a key is typed: the dialog exists, its window is active,
        // and the focus is inside it. Otherwise nothing is typed, and the guard below ends the
        // dialog.
        if (!QTest::qWaitFor([&] {
                // An assignment, not a comparison: it keeps the dialog as soon as there is one.
                return (dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()));
            }) ||
            !QTest::qWaitForWindowActive(dialog) ||
            !QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }))
            return;
        // Rejected is 0 and Accepted is 1, so the initial -1 matches neither row if the dialog
        // never reports an end.
        connect(dialog, &QDialog::finished, this, [&](int code) { finished_with = code; });
        type_keys(keys);
    });
    QTimer guard;
    // Without this, a dialog that got no key would keep choose_folder() from ever returning. The
    // timer repeats, so a dialog that is still there after 10 seconds is closed again later if
    // need be.
    connect(&guard, &QTimer::timeout, this, [] {
        if (QWidget *dialog = QApplication::activeModalWidget())
            dialog->close();
    });
    guard.start(10000);
    _frame->choose_folder();
    guard.stop();

    // The dialog took the key; no shortcut saw it.
    QCOMPARE(finished_with, result);
    for (const auto &spy : fired)
        QCOMPARE(spy->count(), 0);
    QVERIFY(!_frame->capture_in_progress());
    QVERIFY(_frame->isVisible());
    QCOMPARE(_frame->output_folder(), start);
}

void TestKeys::copy_puts_capture_on_clipboard()
{
    // The capture rectangle lies inside the pattern, 37 and 23 pixels from its corner.
    PatternWindow pattern(QRect(100, 100, 400, 300));
    QVERIFY(show_and_wait_painted(&pattern));
    const QRect rect(137, 123, 120, 80);
    _frame->set_capture_size(rect.width(), rect.height(), QStringLiteral("custom"));
    // The frame is placed a border's width up and to the left, at (134, 120), so that the box
    // inside its border is exactly rect.
    _frame->move(rect.topLeft() - QPoint(BORDER_WIDTH, BORDER_WIDTH));
    // Showing the pattern can cover the frame and take the keyboard from it, and Ctrl+C needs both
    // back.
    QVERIFY(_activate_frame());

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QVERIFY(type_keys(QStringLiteral("ctrl+c")));
    QTRY_COMPARE(finished.count(), 1);
    const QString copied = QStringLiteral("クリップボードにコピーしました");
    // The signal carries success first and the message second; the bar must show that same
    // message, not marked as an error.
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), copied);
    QCOMPARE(_frame->panel()->notification->text(), copied);
    QCOMPARE(_frame->panel()->notification->property("error").toBool(), false);

    bool ok = false;
    // Read by another process, so this checks what other programs get and not just what Qt holds
    // internally.
    const QByteArray png = read_clipboard(QStringLiteral("image/png"), &ok);
    QVERIFY2(ok, "xclip could not read an image/png from the clipboard");
    const QImage image = QImage::fromData(png, "png");
    QCOMPARE(image.size(), rect.size());
    // Converted to RGB32 so that the colours are compared and not the format that the PNG decodes
    // to. An exact match also proves that neither the ring nor the bar got into the picture.
    QCOMPARE(image.convertToFormat(QImage::Format_RGB32), pattern.expected(rect));

    // Nothing was written: not even the output folder was made.
    QVERIFY(!QFileInfo::exists(_output_folder()));

    // The frame has the keyboard again: the next key from the X server reaches it.
    QTRY_VERIFY(_frame->hasFocus());
    const QPoint before = _frame->pos();
    QVERIFY(type_keys(QStringLiteral("Down")));
    QTRY_COMPARE(_frame->pos(), before + QPoint(0, 1));
}

void TestKeys::failed_copy_leaves_clipboard()
{
    // Something known has to be on the clipboard first, or an emptied clipboard could not be told
    // from one left alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The frame takes ownership of the fake, which answers with a null image and a cause. The
    // detail "test" must turn up in brackets in the message below.
    _frame->set_screen_grabber(std::make_unique<FakeGrabber>(
        GrabResult{QImage(), {GrabFailure::Cause::NoGrabber, QStringLiteral("test")}}));

    QSignalSpy finished(_frame.get(), &CaptureFrame::capture_finished);
    QVERIFY(type_keys(QStringLiteral("ctrl+c")));
    QTRY_COMPARE(finished.count(), 1);
    const QString failed =
        QStringLiteral("コピーできませんでした: この環境（test）では画面をキャプチャできません");
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), failed);
    QCOMPARE(_frame->panel()->notification->text(), failed);
    QCOMPARE(_frame->panel()->notification->property("error").toBool(), true);
    // After a failure the frame has to be as usable as before: on screen, with no capture pending,
    // and at the end with the keyboard.
    QVERIFY(_frame->isVisible());
    QVERIFY(!_frame->capture_in_progress());

    bool ok = false;
    // UTF8_STRING is the X selection target for plain text. The read happens inside this
    // comparison, so ok is set only by the time of the next check.
    QCOMPARE(read_clipboard(QStringLiteral("UTF8_STRING"), &ok), QByteArray("before"));
    QVERIFY(ok);
    QVERIFY(!QFileInfo::exists(_output_folder()));
    QTRY_VERIFY(_frame->hasFocus());
}

// The macro's main() creates the application object that the widgets need. The moc file has to be
// included after the class, because a Q_OBJECT class defined in a .cpp has its generated code
// compiled along with it.
QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
