/*
 * Tests the bar first on its own, then as part of a CaptureFrame. On its own, Bar fills a
 * ControlPanel and Requests turns its signals into text, so a test acts on a widget and compares
 * the list of requests, order included. With a frame, the same clicks are followed through to the
 * frame's size, mode and folder and to the settings store. IsolatedSettings has to be written
 * before the frame is built, since the frame's starting values come from it. Several tests need a
 * running event loop for timers, windows or dialogs.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include "capture_frame.h"
#include "control_panel.h"
#include "startup.h"
#include "style_sheet.h"
#include "support/fake_grabber.h"
#include "support/test_support.h"

namespace {

// The bar's row, left to right, as laid out.
QWidget *row_widget(const ControlPanel *panel, int index)
{
    // The index must be 0 to 6: itemAt() returns null past the end, and that null would be
    // dereferenced here. widgets_and_texts() pins the order the indexes stand for.
    return panel->layout()->itemAt(index)->widget();
}

// Returns null when the widget at index is no push button, so a changed row shows up as a failed
// QVERIFY where the caller checks. The tests reach the save button as 3 and the exit button as 5.
QPushButton *row_button(const ControlPanel *panel, int index)
{
    return qobject_cast<QPushButton *>(row_widget(panel, index));
}

// The custom item is the last one, after the presets: with four presets and five items, index 4.
int custom_index(const ControlPanel *panel)
{
    return panel->size_combo->count() - 1;
}

// The bar as the frame makes it, on its own: filled with a size and given the frame's sheet.
struct Bar
{
    // The default size is the first preset, so a plain Bar starts at list index 0 with the custom
    // entries hidden. The update happens here, before a test can attach Requests, so it leaves no
    // trace in the log.
    explicit Bar(QSize size = QSize(1000, 600), const QString &mode = QStringLiteral("preset"))
    {
        panel.setStyleSheet(QString::fromUtf8(STYLE_SHEET));
        panel.update_values(size.width(), size.height(), FOLDER, mode);
    }

    // Only shown in a tool tip by these tests, so the folder need not exist.
    static inline const QString FOLDER = QStringLiteral("/tmp/shots");
    ControlPanel panel;
};

// Everything the bar asks for, in the order it asks: its signals as text.
class Requests
{
public:
    explicit Requests(ControlPanel *panel)
    {
        // The one signal with arguments has its own lambda, which writes them into the entry: a
        // pick of the last preset reads "size 1280 720 preset".
        QObject::connect(panel, &ControlPanel::size_chosen, &_context,
                         [this](int width, int height, const QString &mode) {
                             _log.append(
                                 QStringLiteral("size %1 %2 %3").arg(width).arg(height).arg(mode));
                         });
        // Connects a signal without arguments to a fixed word. The lambda keeps only the pointer
        // in what, which is sound for the string literals passed below, as they live as long as
        // the program.
        const auto note = [this, panel](auto signal, const char *what) {
            QObject::connect(panel, signal, &_context,
                             [this, what] { _log.append(QLatin1String(what)); });
        };
        note(&ControlPanel::custom_item_chosen, "custom");
        note(&ControlPanel::swap_requested, "swap");
        note(&ControlPanel::capture_requested, "capture");
        note(&ControlPanel::folder_requested, "folder");
        note(&ControlPanel::placement_needed, "place");
        note(&ControlPanel::close_requested, "close");
    }

    // What was asked since the last call.
    QStringList take() { return std::exchange(_log, QStringList()); }

private:
    // Receiver of the connections made above, since Requests is no QObject itself. When it is
    // destroyed, Qt drops them, and the lambdas cannot run with a dangling this while the panel
    // lives on.
    QObject _context;
    // Emptied by take(), so each comparison covers just the step since the one before it.
    QStringList _log;
};

// Pixels of the rendered label whose colour lies close to colour: the fully covered parts of
// the glyphs carry the text colour itself, their anti-aliased edges do not.
int pixels_near(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by at most 23. The alpha limit leaves out what is mostly
            // transparent, where the stored colour says little about the text.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

// U+FF5E is the full-width tilde, written as an escape because it is easily mistaken for the wave
// dash U+301C, which would not compare equal. The two numbers are the validator's limits, checked
// in widgets_and_texts().
const QString RANGE_MESSAGE = QString::fromUtf16(u"50\uFF5E16384 の整数を入力してください");
// Far enough apart for pixels_near(): red is 118 here and 255 in the error colour, a difference of
// 137 against a tolerance below 24, so no pixel can count for both.
const QColor SUCCESS_COLOUR(0x76, 0xdb, 0x9b);
const QColor ERROR_COLOUR(0xff, 0x9b, 0x9b);

} // namespace

// The bar on its own, as a widget that shows values and asks for changes; then, last, the bar
// as the frame makes, fills and wires it.
class TestControlPanel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order of declaration. Each test builds its own panel or
    // frame, so no widget state passes from one to the next.
    void widgets_and_texts();
    void preset_items();
    void update_values_selects_data();
    void update_values_selects();
    void update_values_blocks_signals();
    void selecting_custom_item_keeps_size();
    void custom_input_data();
    void custom_input();
    void preset_then_swap();
    void buttons_ask_for_their_actions();
    void first_timer_hides_second_message();
    void notification_colours();
    void exit_button_quits();
    void bar_keeps_its_look();
    void corners_cut_where_unpainted();
    void list_edges_take_list_colours();

    void frame_makes_and_fills_the_bar_data();
    void frame_makes_and_fills_the_bar();
    void bar_drives_the_frame();
    void save_and_folder_buttons_reach_the_frame();
    void sheet_stays_in_the_bar_data();
    void sheet_stays_in_the_bar();
    void folder_dialog_keeps_platform_colours();
    // Keep this last: it calls install_toolkit_translations(), and nothing here takes that back,
    // so tests after it could meet translated texts.
    void folder_dialog_speaks_japanese();
};

void TestControlPanel::widgets_and_texts()
{
    Bar bar;
    ControlPanel *panel = &bar.panel;
    QCOMPARE(panel->objectName(), QStringLiteral("controlPanel"));
    QCOMPARE(panel->windowTitle(), QString::fromUtf16(u"Quendrix 操作バー"));
    QCOMPARE(panel->windowType(), Qt::Tool);
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Without this attribute, Qt does not paint a style sheet's background for a plain subclass of
    // QWidget.
    QVERIFY(panel->testAttribute(Qt::WA_StyledBackground));

    auto *row = qobject_cast<QHBoxLayout *>(panel->layout());
    QVERIFY(row);
    // The other tests address the row by position, so a widget inserted in the middle shifts the
    // indexes given to row_button() and row_widget().
    QCOMPARE(row->count(), 7);
    QCOMPARE(row_widget(panel, 0), panel->size_combo);
    QCOMPARE(row_widget(panel, 1), panel->custom_widget);
    QCOMPARE(row_widget(panel, 2), panel->swap_button);
    QCOMPARE(row_widget(panel, 4), panel->folder_button);
    QCOMPARE(row_widget(panel, 6), panel->notification);

    QCOMPARE(panel->size_combo->toolTip(), QString::fromUtf16(u"キャプチャサイズを選択"));

    QCOMPARE(panel->swap_button->text(), QString::fromUtf16(u"\u2194"));
    QCOMPARE(panel->swap_button->toolTip(), QString::fromUtf16(u"幅と高さを入れ替える"));
    QVERIFY(panel->swap_button->minimumWidth() >= 34);
    // Equal minimum and maximum mean a fixed width, which the layout can neither stretch nor
    // squeeze.
    QCOMPARE(panel->swap_button->minimumWidth(), panel->swap_button->maximumWidth());

    QPushButton *save = row_button(panel, 3);
    // Stops the test here if the cast in row_button() gave null, before the pointer is used.
    QVERIFY(save);
    QCOMPARE(save->text(), QString::fromUtf16(u"保存"));
    QCOMPARE(save->objectName(), QStringLiteral("saveButton"));
    // Full-width parentheses, not ASCII ones.
    QCOMPARE(save->toolTip(), QString::fromUtf16(u"キャプチャを保存\uFF08Enter\uFF09"));

    QCOMPARE(panel->folder_button->text(), QString::fromUtf16(u"保存先変更"));
    // The expected text goes through toNativeSeparators() as well, because the separators depend
    // on the platform: on Windows the folder reads \tmp\shots.
    QCOMPARE(panel->folder_button->toolTip(),
             QString::fromUtf16(u"保存先を変更\n現在: ") + QDir::toNativeSeparators(Bar::FOLDER));

    QPushButton *exit = row_button(panel, 5);
    QVERIFY(exit);
    QCOMPARE(exit->text(), QString::fromUtf16(u"終了"));
    QCOMPARE(exit->toolTip(), QString::fromUtf16(u"終了\uFF08Esc\uFF09"));

    QCOMPARE(panel->notification->objectName(), QStringLiteral("notification"));
    QVERIFY(panel->notification->text().isEmpty());
    // isHidden() asks whether the label itself was hidden. The bar is not shown in this test, so
    // isVisible() would be false for its children whatever their state.
    QVERIFY(panel->notification->isHidden());

    // The custom-size row: 横 [width] × 縦 [height] 適用.
    auto *custom_row = qobject_cast<QHBoxLayout *>(panel->custom_widget->layout());
    QVERIFY(custom_row);
    QCOMPARE(custom_row->count(), 5);
    auto *width_label = qobject_cast<QLabel *>(custom_row->itemAt(0)->widget());
    auto *times_label = qobject_cast<QLabel *>(custom_row->itemAt(2)->widget());
    auto *apply = qobject_cast<QPushButton *>(custom_row->itemAt(4)->widget());
    QVERIFY(width_label && times_label && apply);
    QCOMPARE(width_label->text(), QString::fromUtf16(u"横"));
    QCOMPARE(times_label->text(), QString::fromUtf16(u"\u00D7 縦"));
    QCOMPARE(apply->text(), QString::fromUtf16(u"適用"));
    QCOMPARE(custom_row->itemAt(1)->widget(), panel->width_edit);
    QCOMPARE(custom_row->itemAt(3)->widget(), panel->height_edit);
    QVERIFY(panel->width_edit->minimumWidth() >= 54);

    // One validator for both entries, owned by the bar.
    const auto *validator = qobject_cast<const QIntValidator *>(panel->width_edit->validator());
    QVERIFY(validator);
    QCOMPARE(panel->height_edit->validator(), validator);
    // The bar as parent deletes the validator. A line edit does not take ownership of its
    // validator, and with two entries sharing one, neither could.
    QCOMPARE(validator->parent(), panel);
    QCOMPARE(validator->bottom(), 50);
    QCOMPARE(validator->top(), 16384);
}

void TestControlPanel::preset_items()
{
    const ControlPanel panel;
    const QComboBox *combo = panel.size_combo;
    // Must come before the loops: the first runs up to count() and reads texts.at(i), which holds
    // five entries. A failed QCOMPARE returns from the test, so a sixth item cannot lead to a read
    // past the end.
    QCOMPARE(combo->count(), 5);
    const QStringList texts{
        QString::fromUtf16(u"1000 \u00D7 600"), QString::fromUtf16(u"1200 \u00D7 630"),
        QString::fromUtf16(u"1200 \u00D7 675"), QString::fromUtf16(u"1280 \u00D7 720"),
        QString::fromUtf16(u"任意サイズ")};
    const QList<QSize> sizes{QSize(1000, 600), QSize(1200, 630), QSize(1200, 675),
                             QSize(1280, 720)};
    for (int i = 0; i < combo->count(); ++i)
        QCOMPARE(combo->itemText(i), texts.at(i));
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(combo->itemData(i).toSize(), sizes.at(i));
    // The custom item carries no data. Asked for its size, it would give the invalid QSize, which
    // equals no preset.
    QVERIFY(!combo->itemData(4).isValid());
}

void TestControlPanel::update_values_selects_data()
{
    // index is the expected row of the list: 0 to 3 for the presets, 4 for the custom item. The
    // plain string literals given for mode are stored as QString, which is what QFETCH asks for.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("index");
    QTest::newRow("preset mode, first preset") << QSize(1000, 600) << "preset" << 0;
    QTest::newRow("preset mode, last preset") << QSize(1280, 720) << "preset" << 3;
    QTest::newRow("preset mode, size that is no preset") << QSize(800, 600) << "preset" << 4;
    // Width and height are compared in order: 1000 x 600 is a preset, 600 x 1000 is not.
    QTest::newRow("preset mode, a preset turned round") << QSize(600, 1000) << "preset" << 4;
    // Presets are matched in preset mode only.
    QTest::newRow("custom mode, size of a preset") << QSize(1200, 675) << "custom" << 4;
    QTest::newRow("unknown mode, size of a preset") << QSize(1200, 630) << "weird" << 4;
}

void TestControlPanel::update_values_selects()
{
    QFETCH(QSize, size);
    QFETCH(QString, mode);
    QFETCH(int, index);
    // From either side: the custom item shown before, or a preset.
    for (const QSize before : {QSize(333, 444), QSize(1200, 630)}) {
        // Bar uses the "preset" mode by default, so 333 x 444 starts at the custom item and 1200 x
        // 630 at index 1. Each row therefore has to arrive at its index from two different ones,
        // and a list that was left untouched cannot pass both times.
        Bar bar(before);
        // Attached after the first filling, so the log holds only what the update below causes.
        Requests requests(&bar.panel);
        bar.panel.update_values(size.width(), size.height(), Bar::FOLDER, mode);
        QCOMPARE(bar.panel.size_combo->currentIndex(), index);
        QCOMPARE(bar.panel.custom_widget->isHidden(), index != custom_index(&bar.panel));
        QCOMPARE(bar.panel.width_edit->text(), QString::number(size.width()));
        QCOMPARE(bar.panel.height_edit->text(), QString::number(size.height()));
        // Showing values asks for nothing.
        QCOMPARE(requests.take(), QStringList());
    }
}

void TestControlPanel::update_values_blocks_signals()
{
    Bar bar;
    ControlPanel *panel = &bar.panel;
    int calls = 0;
    // Counts the list's own signal, which Requests does not see. The index really moves, from 0 to
    // 3 and then to 4, so a count of 0 shows that the signal was held back and not merely that
    // nothing changed.
    connect(panel->size_combo, &QComboBox::currentIndexChanged, panel, [&] { ++calls; });
    Requests requests(panel);
    panel->update_values(1280, 720, QStringLiteral("/tmp/elsewhere"), QStringLiteral("preset"));
    QCOMPARE(panel->size_combo->currentIndex(), 3);
    panel->update_values(333, 444, QStringLiteral("/tmp/elsewhere"), QStringLiteral("preset"));
    QCOMPARE(panel->size_combo->currentIndex(), 4);
    QCOMPARE(calls, 0);
    QCOMPARE(requests.take(), QStringList());
    QCOMPARE(panel->width_edit->text(), QStringLiteral("333"));
    QCOMPARE(panel->height_edit->text(), QStringLiteral("444"));
    QCOMPARE(panel->folder_button->toolTip(), QString::fromUtf16(u"保存先を変更\n現在: ") +
                                                  QDir::toNativeSeparators("/tmp/elsewhere"));
    // The list's own signals work again after the update.
    panel->size_combo->setCurrentIndex(1);
    // From 4 to 1, one change and one call: a block left in place after update_values() would keep
    // this at 0.
    QCOMPARE(calls, 1);
}

// The custom item has no size to offer, so picking it only announces the mode and makes room for
// the entries. It starts from the preset at index 3, so that the index changes and the list emits
// its signal; setCurrentIndex() on the current index would emit nothing.
void TestControlPanel::selecting_custom_item_keeps_size()
{
    Bar bar(QSize(1280, 720));
    ControlPanel *panel = &bar.panel;
    QVERIFY(panel->custom_widget->isHidden());
    Requests requests(panel);
    panel->size_combo->setCurrentIndex(custom_index(panel));
    // Only the mode: no size is asked for, and the entries keep the size shown.
    QCOMPARE(requests.take(), QStringList({"custom", "place"}));
    QVERIFY(!panel->custom_widget->isHidden());
    QCOMPARE(panel->width_edit->text(), QStringLiteral("1280"));
    QCOMPARE(panel->height_edit->text(), QStringLiteral("720"));
}

void TestControlPanel::custom_input_data()
{
    // What was typed, and what the bar asks for: a size, or nothing and the range message
    // (optional where the validator takes a digit-group separator: the size must stay anyway).
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("message");
    QTest::newRow("ordinary") << "640"
                              << "480"
                              << "size 640 480 custom" << false;
    QTest::newRow("the limits") << "50"
                                << "16384"
                                << "size 50 16384 custom" << false;
    // Typed, so custom, even though it is a preset's size.
    QTest::newRow("a preset's size") << "1280"
                                     << "720"
                                     << "size 1280 720 custom" << false;
    QTest::newRow("empty width") << QString() << "720" << QString() << true;
    QTest::newRow("empty height") << "1280" << QString() << QString() << true;
    // One below the lower limit of 50; the row after it is one above the upper limit of 16384.
    // Together with the row of the limits themselves they catch a comparison that is off by one on
    // either side.
    QTest::newRow("width 49") << "49"
                              << "720" << QString() << true;
    QTest::newRow("height 16385") << "1280"
                                  << "16385" << QString() << true;
    QTest::newRow("zero") << "0"
                          << "0" << QString() << true;
    QTest::newRow("negative") << "-100"
                              << "720" << QString() << true;
    QTest::newRow("letters") << "abc"
                             << "720" << QString() << true;
    // Whether a comma counts as a separator depends on the locale of the validator. message is
    // false, so custom_input() checks just that no size is requested and leaves the notification
    // alone.
    QTest::newRow("group separator") << "1,280"
                                     << "720" << QString() << false;
}

void TestControlPanel::custom_input()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, asked);
    QFETCH(bool, message);
    Bar bar(QSize(1000, 600), QStringLiteral("custom"));
    ControlPanel *panel = &bar.panel;
    Requests requests(panel);
    // setText() is not held back by the validator, which filters typing only. That is how "abc" or
    // "-100" gets into the entry, and why apply_custom_size() has to judge the text itself.
    panel->width_edit->setText(width);
    panel->height_edit->setText(height);
    panel->apply_custom_size();
    const QStringList requested = requests.take();
    if (!asked.isEmpty()) {
        // The whole list is compared: one size request and nothing else, not even a "place".
        QCOMPARE(requested, QStringList({asked}));
        QVERIFY(panel->notification->isHidden());
        return;
    }
    // None of the other words in the log contains "size", so searching the joined text is enough
    // to rule out a size request of any form.
    QVERIFY2(!requested.join(' ').contains(QLatin1String("size")),
             qPrintable(requested.join(", ")));
    if (message) {
        QVERIFY(!panel->notification->isHidden());
        // The whole message is the tool tip; a narrow screen may shorten the label's end.
        QCOMPARE(panel->notification->toolTip(), RANGE_MESSAGE);
        QVERIFY(panel->notification->text().startsWith(QStringLiteral("50～16384")));
        QCOMPARE(panel->notification->property("error").toBool(), true);
        // The message widens the bar, which is then placed again.
        QCOMPARE(requested, QStringList({"place"}));
    }
}

void TestControlPanel::preset_then_swap()
{
    Bar bar(QSize(800, 500), QStringLiteral("custom"));
    ControlPanel *panel = &bar.panel;
    QCOMPARE(panel->size_combo->currentIndex(), custom_index(panel));
    Requests requests(panel);

    panel->size_combo->setCurrentIndex(3);
    // The order counts: the size is asked for first, and the bar asks to be placed after that.
    QCOMPARE(requests.take(), QStringList({"size 1280 720 preset", "place"}));
    QVERIFY(panel->custom_widget->isHidden());

    // The swap is the frame's: the bar only asks.
    panel->swap_button->click();
    QCOMPARE(requests.take(), QStringList({"swap"}));
    // No frame is attached to answer the request, so the list stays at its preset. With a frame,
    // bar_drives_the_frame() sees the same click move it to the custom item.
    QCOMPARE(panel->size_combo->currentIndex(), 3);
}

void TestControlPanel::buttons_ask_for_their_actions()
{
    Bar bar;
    ControlPanel *panel = &bar.panel;
    Requests requests(panel);
    row_button(panel, 3)->click();
    QCOMPARE(requests.take(), QStringList({"capture"}));
    panel->folder_button->click();
    QCOMPARE(requests.take(), QStringList({"folder"}));
    // The entries and the size list stay as they were.
    QCOMPARE(panel->size_combo->currentIndex(), 0);
    QCOMPARE(panel->width_edit->text(), QStringLiteral("1000"));
}

// Each message starts a timer of its own, and the first to fire hides whatever is shown then. The
// waits tell this from a restarted timer for a delay between 1300 and 2200 ms: the first timer is
// then due before the check at 2200 ms, while one restarted at 900 ms would be due only after it.
void TestControlPanel::first_timer_hides_second_message()
{
    Bar bar;
    ControlPanel *panel = &bar.panel;
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // Taken before the first message, as the width the bar must return to once the label is
    // hidden.
    const int plain_width = panel->width();
    Requests requests(panel);

    panel->show_notification(QStringLiteral("first message"));
    QTest::qWait(900);
    panel->show_notification(QStringLiteral("second, a longer message than the first"), true);
    QCOMPARE(panel->notification->toolTip(),
             QStringLiteral("second, a longer message than the first"));
    QVERIFY(panel->notification->isVisible());
    QVERIFY(panel->width() > plain_width);
    // 2200 ms after the first message and 1300 ms after the second: the first one's timer has
    // fired and hidden the second message; it was not cancelled by the second call.
    QTest::qWait(1300);
    QVERIFY(panel->notification->isHidden());
    QVERIFY(panel->notification->text().isEmpty());
    QCOMPARE(panel->width(), plain_width);
    // Each show and the hide asked to be placed again.
    QCOMPARE(requests.take(), QStringList({"place", "place", "place"}));

    // The second message's own timer later hides a third message shown in between.
    panel->show_notification(QStringLiteral("third"));
    QTRY_VERIFY_WITH_TIMEOUT(panel->notification->isHidden(), 3000);
}

void TestControlPanel::notification_colours()
{
    Bar bar;
    ControlPanel *panel = &bar.panel;
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QString saved = QString::fromUtf16(u"保存しました: 20250101_120000_001.png WWW");

    // Renders the label alone, so the green and red pixels counted come from its text and not from
    // other parts of the bar.
    const auto render = [panel] { return panel->notification->grab().toImage(); };
    panel->show_notification(saved);
    QImage image = render();
    QVERIFY2(pixels_near(image, SUCCESS_COLOUR) > 10, "success text is not green");
    QCOMPARE(pixels_near(image, ERROR_COLOUR), 0);

    panel->show_notification(RANGE_MESSAGE + QStringLiteral(" WWW"), true);
    image = render();
    QVERIFY2(pixels_near(image, ERROR_COLOUR) > 10, "error text is not red");
    QCOMPARE(pixels_near(image, SUCCESS_COLOUR), 0);

    // Back from error to success: Qt does not look at a sheet's property selectors again by itself
    // when a property changes. A label that was not polished anew would keep the red of the step
    // before.
    panel->show_notification(saved, false);
    image = render();
    QVERIFY2(pixels_near(image, SUCCESS_COLOUR) > 10, "success text after an error is not green");
    QCOMPARE(pixels_near(image, ERROR_COLOUR), 0);
    QCOMPARE(panel->notification->property("error").toBool(), false);
}

void TestControlPanel::exit_button_quits()
{
    Bar bar;
    bar.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar.panel));
    QPushButton *exit = row_button(&bar.panel, 5);
    QVERIFY(exit);
    // The click has to arrive inside exec(), because a quit requested before the event loop runs
    // has no effect. The zero timer fires as soon as the loop starts.
    QTimer::singleShot(0, exit, [exit] { QTest::mouseClick(exit, Qt::LeftButton); });
    QTimer guard;
    guard.setSingleShot(true);
    // If the click does not quit, the guard ends the loop after five seconds with 3, so the
    // comparison with 0 fails instead of the test hanging.
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

void TestControlPanel::bar_keeps_its_look()
{
    Bar bar(QSize(800, 500), QStringLiteral("custom"));
    ControlPanel *panel = &bar.panel;
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    const QImage image = panel->grab().toImage();
    // A point in the left margin at half height, past the border and away from the corner curves.
    // QColor made from a QRgb ignores alpha, so only the colour is compared.
    QCOMPARE(QColor(image.pixel(3, image.height() / 2)), QColor(0x19, 0x1c, 0x22));
    QPushButton *save = row_button(panel, 3);
    const QImage button = save->grab().toImage();
    QCOMPARE(QColor(button.pixel(3, button.height() / 2)), QColor(0x17, 0x69, 0xaa));
    // The labels: light, 11 pixels at 96 dpi like the notification.
    panel->show_notification(QStringLiteral("saved"));
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    // The two labels in the custom-size row and the notification. A further label would have to
    // meet the checks in the loop below too.
    QCOMPARE(labels.size(), 3);
    QCOMPARE(panel->logicalDpiY(), 96);
    for (QLabel *label : labels) {
        // As asked of the font, in pixels or points: a platform without fonts has no QFontInfo.
        const QFont font = label->font();
        // pixelSize() is -1 for a font set in points. Points are 1/72 inch, so at 96 dpi a font of
        // 8.25 points gives 8.25 * 96 / 72 = 11 pixels.
        const qreal pixels = font.pixelSize() > 0 ? font.pixelSize()
                                                  : font.pointSizeF() * panel->logicalDpiY() / 72.0;
        QCOMPARE(qRound(pixels), 11);
        // The notification is left out because its colour depends on the kind of message;
        // notification_colours() checks it.
        if (label != panel->notification)
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xf4, 0xf6, 0xf8));
    }
}

void TestControlPanel::corners_cut_where_unpainted()
{
    Bar bar;
    ControlPanel *panel = &bar.panel;
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));

    // Twice: as shown, and grown by a message, when the mask must follow the new size.
    for (const bool grown : {false, true}) {
        if (grown)
            panel->show_notification(QStringLiteral("a message that widens the bar"));
        // Starts fully transparent, so the alpha left after rendering tells how much of each pixel
        // was painted.
        QImage painted(panel->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        // DrawWindowBackground is left out of the flags. With it, Qt would fill the window's
        // background as well, and the empty corners would no longer be transparent.
        panel->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRegion mask = panel->mask();
        // Read right after show_notification(), without a wait, so the bar must have resized and
        // renewed its mask within that call. A mask of the old size would be narrower than the
        // bar.
        QCOMPARE(mask.boundingRect(), panel->rect());
        QCOMPARE(qAlpha(painted.pixel(0, 0)), 0);
        // Where the sheet paints, the window shows; where it leaves the corner empty, the
        // mask cuts it away. Pixels of about half coverage may go either way.
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const int alpha = qAlpha(painted.pixel(x, y));
                // Alpha runs from 0 to 255 with half at about 128. Values from 97 to 159 meet
                // neither condition and are passed over, which leaves room for the anti-aliased
                // edge.
                if (alpha >= 160)
                    QVERIFY2(mask.contains(QPoint(x, y)),
                             qPrintable(QStringLiteral("%1,%2 painted").arg(x).arg(y)));
                else if (alpha <= 96)
                    QVERIFY2(!mask.contains(QPoint(x, y)),
                             qPrintable(QStringLiteral("%1,%2 unpainted").arg(x).arg(y)));
            }
        }
    }
}

void TestControlPanel::list_edges_take_list_colours()
{
    Bar bar;
    bar.panel.show();
    QComboBox *list = bar.panel.size_combo;
    QVERIFY(QTest::qWaitForWindowExposed(&bar.panel));
    list->showPopup();
    // The drop-down is a separate window that holds the view, so the view's window is grabbed and
    // not the list itself.
    QWidget *popup = list->view()->window();
    QTRY_VERIFY(popup->isVisible());

    // Around the items, the drop-down shows only the list's background and border colours.
    const QImage image = popup->grab().toImage();
    // geometry() is relative to the view's parent, the drop-down, and so fits the coordinates of
    // the image grabbed from it.
    const QRect items = list->view()->geometry();
    // There must be a strip above and below the items; without one, the loop would have no edge to
    // look at there.
    QVERIFY(items.top() > 0 && items.bottom() < image.height() - 1);
    const QList<QColor> allowed{QColor(0x30, 0x36, 0x40), QColor(0x7a, 0x84, 0x92)};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (items.contains(x, y))
                continue;
            const QColor colour(image.pixel(x, y));
            QVERIFY2(allowed.contains(colour),
                     qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(colour.name())));
        }
    }
    // At the middle of the top edge, row 0 is the border and row 1 already the background. The
    // loop alone would also accept the two colours the wrong way round.
    QCOMPARE(QColor(image.pixel(image.width() / 2, 0)), allowed.at(1));
    QCOMPARE(QColor(image.pixel(image.width() / 2, 1)), allowed.at(0));
    list->hidePopup();
}

void TestControlPanel::frame_makes_and_fills_the_bar_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("index");
    QTest::newRow("preset mode, a preset")
        << QByteArray("width=1280\nheight=720\nsizeMode=preset\n") << 3;
    // The frame keeps its mode: "preset" until the next change.
    QTest::newRow("preset mode, size that is no preset")
        << QByteArray("width=800\nheight=600\nsizeMode=preset\n") << 4;
    QTest::newRow("custom mode, size of a preset")
        << QByteArray("width=1200\nheight=675\nsizeMode=custom\n") << 4;
}

void TestControlPanel::frame_makes_and_fills_the_bar()
{
    QFETCH(QByteArray, content);
    QFETCH(int, index);
    // Declared before the frame and so destroyed after it: the store is still there for whatever
    // the frame does on its way out.
    IsolatedSettings store;
    store.write_raw("[General]\n" + content);
    // A snapshot of the store before the frame exists, compared at the end to show that building
    // and filling the bar left the settings as they were.
    const QMap<QString, QString> written = store.stored();
    CaptureFrame frame;
    ControlPanel *panel = frame.panel();
    QVERIFY(panel);
    // A tool window of the frame's, with the frame's sheet.
    QCOMPARE(panel->parent(), &frame);
    QCOMPARE(panel->windowType(), Qt::Tool);
    QVERIFY(!panel->styleSheet().isEmpty());
    QCOMPARE(panel->styleSheet(), frame.styleSheet());

    QCOMPARE(panel->size_combo->currentIndex(), index);
    QCOMPARE(panel->custom_widget->isHidden(), index != custom_index(panel));
    QCOMPARE(panel->width_edit->text(), QString::number(frame.capture_width()));
    QCOMPARE(panel->height_edit->text(), QString::number(frame.capture_height()));
    QCOMPARE(panel->folder_button->toolTip(), QString::fromUtf16(u"保存先を変更\n現在: ") +
                                                  QDir::toNativeSeparators(frame.output_folder()));
    QCOMPARE(frame.size_mode(), written.value(QStringLiteral("sizeMode")));
    // Showing the values changed nothing and wrote nothing.
    QCOMPARE(store.stored(), written);
}

void TestControlPanel::bar_drives_the_frame()
{
    IsolatedSettings store;
    store.write_raw("[General]\nwidth=800\nheight=500\nsizeMode=custom\n");
    CaptureFrame frame;
    ControlPanel *panel = frame.panel();
    QCOMPARE(panel->size_combo->currentIndex(), custom_index(panel));

    // A preset: the frame takes its size and mode and writes them at once.
    panel->size_combo->setCurrentIndex(3);
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(1280, 720));
    // The frame is 6 pixels larger than the captured area in each direction: 1280 + 6 and 720 + 6,
    // and for the typed size below 640 + 6 and 480 + 6.
    QCOMPARE(frame.size(), QSize(1286, 726));
    QCOMPARE(frame.size_mode(), QStringLiteral("preset"));
    QVERIFY(panel->custom_widget->isHidden());
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));

    // The swap turns the size round and shows it as custom.
    panel->swap_button->click();
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(720, 1280));
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));
    QCOMPARE(panel->size_combo->currentIndex(), custom_index(panel));
    QVERIFY(!panel->custom_widget->isHidden());
    QCOMPARE(panel->width_edit->text(), QStringLiteral("720"));
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));

    // The custom item, picked from a preset, keeps the size and writes the mode.
    frame.set_capture_size(1280, 720, QStringLiteral("preset"));
    QCOMPARE(panel->size_combo->currentIndex(), 3);
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));
    panel->size_combo->setCurrentIndex(custom_index(panel));
    QCOMPARE(QSize(frame.capture_width(), frame.capture_height()), QSize(1280, 720));
    QCOMPARE(frame.size(), QSize(1286, 726));
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
    QCOMPARE(store.stored(QStringLiteral("width")), QStringLiteral("1280"));

    // A typed size resizes the frame; a bad one changes nothing and writes nothing.
    panel->width_edit->setText(QStringLiteral("640"));
    panel->height_edit->setText(QStringLiteral("480"));
    panel->apply_custom_size();
    QCOMPARE(frame.size(), QSize(646, 486));
    QCOMPARE(frame.size_mode(), QStringLiteral("custom"));
    QCOMPARE(store.stored(QStringLiteral("width")), QStringLiteral("640"));
    // Removes the settings file, so that its mere existence at the end would give away a write
    // caused by the bad entry.
    QVERIFY(store.remove());
    // The height still holds the valid 480, so the width alone, one below the limit, must be
    // enough to refuse the pair.
    panel->width_edit->setText(QStringLiteral("49"));
    panel->apply_custom_size();
    QCOMPARE(frame.size(), QSize(646, 486));
    QVERIFY(!store.exists());
}

void TestControlPanel::save_and_folder_buttons_reach_the_frame()
{
    IsolatedSettings store;
    const QString folder = QDir(store.path()).filePath(QStringLiteral("shots"));
    store.write_raw("[General]\noutputFolder=" + folder.toUtf8() + "\n");
    CaptureFrame frame;
    // A grab that fails: nothing is written anywhere, and the capture still ends.
    frame.set_screen_grabber(std::make_unique<FakeGrabber>(
        GrabResult{QImage(), {GrabFailure::Cause::NoGrabber, QStringLiteral("no grab here")}}));
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel()));

    // Set up before the click, so the signal is caught however early the capture ends.
    QSignalSpy finished(&frame, &CaptureFrame::capture_finished);
    row_button(frame.panel(), 3)->click();
    QVERIFY(finished.wait(5000));
    // The first argument of capture_finished is the success flag, false for the failed grab. The
    // notification must tell the user about the failure too.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(frame.panel()->notification->isVisible());

    // The folder button opens the frame's folder chooser; cancelled, it changes nothing.
    QString caption;
    QTimer poll;
    // The click on the folder button does not return until the chooser is closed, so the test
    // cannot act on it from outside. This timer runs in the chooser's own event loop, notes the
    // title and cancels.
    connect(&poll, &QTimer::timeout, &poll, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(window); dialog && dialog->isVisible()) {
                caption = dialog->windowTitle();
                dialog->reject();
            }
        }
    });
    poll.start(20);
    frame.panel()->folder_button->click();
    poll.stop();
    // caption stays empty if no chooser was ever seen, so this also proves that one opened.
    QCOMPARE(caption, QString::fromUtf16(u"保存先フォルダを選択"));
    QCOMPARE(frame.output_folder(), folder);
}

void TestControlPanel::sheet_stays_in_the_bar_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("label") << "label";
    QTest::newRow("button") << "button";
    QTest::newRow("entry") << "entry";
    QTest::newRow("list") << "list";
}

void TestControlPanel::sheet_stays_in_the_bar()
{
    QFETCH(QString, kind);
    // Builds the same widget for either parent: once in a dialog of the frame's and once in a
    // window without a parent. The two may then differ only through what they inherit from the
    // frame. A kind that is none of the three named becomes a list.
    const auto make = [&kind](QWidget *parent) -> QWidget * {
        QWidget *widget = nullptr;
        if (kind == QLatin1String("label"))
            widget = new QLabel(QStringLiteral("Look in:"), parent);
        else if (kind == QLatin1String("button"))
            widget = new QPushButton(QStringLiteral("Choose"), parent);
        else if (kind == QLatin1String("entry"))
            widget = new QLineEdit(QStringLiteral("Directory"), parent);
        else
            widget = new QComboBox(parent);
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            combo->addItem(QStringLiteral("Directories"));
        // Fixed, so both images have the same size and can be compared pixel by pixel.
        widget->setFixedSize(120, 30);
        return widget;
    };

    // The frame carries the bar's sheet: a window of the frame's own, as Qt's folder
    // chooser is, must look like one of nobody's.
    IsolatedSettings store;
    CaptureFrame frame;
    // A child of the frame on the stack: it is declared after the frame and so destroyed first.
    // The other way round, the frame would delete an object it does not own on the heap.
    QWidget dialog(&frame, Qt::Dialog);
    QWidget *inside = make(&dialog);
    QWidget plain;
    QWidget *reference = make(&plain);
    // Style sheets are applied when a widget is polished, which normally happens as it is first
    // shown. These are not shown, so their fonts and palettes would otherwise be compared before
    // the sheet had any say.
    inside->ensurePolished();
    reference->ensurePolished();

    QCOMPARE(inside->font(), reference->font());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::Text,
                                     QPalette::Base, QPalette::ButtonText, QPalette::Button})
        QCOMPARE(inside->palette().color(role), reference->palette().color(role));
    const QString difference =
        first_difference(inside->grab().toImage(), reference->grab().toImage());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestControlPanel::folder_dialog_keeps_platform_colours()
{
    IsolatedSettings store;
    CaptureFrame frame;
    QFileDialog dialog(&frame);
    // Asks for the chooser drawn by Qt. A native one belongs to the platform and has no Qt labels
    // to examine.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.ensurePolished();
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    // Needed before first(), which must not be called on an empty list, and it keeps the loop
    // below from passing without a single label.
    QVERIFY(!labels.isEmpty());
    // The palette the application gives to labels in general, before any style sheet: the
    // reference for what the chooser should look like.
    const QPalette platform = QApplication::palette(labels.first());
    for (QLabel *label : labels) {
        label->ensurePolished();
        QCOMPARE(label->palette().color(QPalette::WindowText),
                 platform.color(QPalette::WindowText));
        QCOMPARE(label->font(), QApplication::font(label));
    }
}

void TestControlPanel::folder_dialog_speaks_japanese()
{
#ifdef Q_OS_WIN
    QSKIP("The cross-built Qt has no translations; tst_windows_program checks the folder's own.");
#endif
    // Qt's own chooser, which Qt draws where the desktop offers none: every button
    // and label speaks Japanese like the bar (before, "Look in:", "&Choose", "Cancel").
    QVERIFY(install_toolkit_translations());
    IsolatedSettings store;
    CaptureFrame frame;
    QFileDialog dialog(&frame);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    const auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QStringList texts;
    for (const QAbstractButton *button : buttons->buttons())
        texts.append(button->text());
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        texts.append(label->text());
    // Buttons and labels together. The exact number makes sure that the loop has texts to check
    // and that one added later does not go unnoticed.
    QCOMPARE(texts.size(), 5);
    for (const QString &text : texts) {
        // Kana or kanji: U+3040 to U+9FFF.
        const bool japanese = std::any_of(text.begin(), text.end(), [](QChar c) {
            // One such character is enough, since a translated text may also hold a colon or a
            // Latin shortcut letter. "&Choose" has none and fails.
            return c.unicode() >= 0x3040 && c.unicode() <= 0x9fff;
        });
        QVERIFY2(japanese, qPrintable(text));
    }
}

// Creates the QApplication that widgets need before the first of them is built, then runs the
// slots.
QTEST_MAIN(TestControlPanel)
#include "tst_control_panel.moc"
