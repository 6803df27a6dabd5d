#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include "capture_frame.h"
#include "control_panel.h"
#include "startup.h"
#include "support/test_support.h"

namespace {

// The bar's row, left to right, as laid out.
QWidget *row_widget(const ControlPanel *panel, int index)
{
    return panel->layout()->itemAt(index)->widget();
}

QPushButton *row_button(const ControlPanel *panel, int index)
{
    return qobject_cast<QPushButton *>(row_widget(panel, index));
}

int custom_index(const ControlPanel *panel)
{
    return panel->size_combo->count() - 1;
}

// Pixels of the rendered label whose colour lies close to colour: the fully covered parts of
// the glyphs carry the text colour itself, their anti-aliased edges do not.
int pixels_near(const QImage &image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24)
                ++count;
        }
    }
    return count;
}

const QString RANGE_MESSAGE = QString::fromUtf16(u"50\uFF5E16384 の整数を入力してください");
const QColor SUCCESS_COLOUR(0x76, 0xdb, 0x9b);
const QColor ERROR_COLOUR(0xff, 0x9b, 0x9b);

} // namespace

class TestControlPanel : public QObject
{
    Q_OBJECT

private slots:
    void widgets_and_texts();
    void preset_items();
    void selection_at_start_data();
    void selection_at_start();
    void update_values_blocks_signals();
    void selecting_custom_item_keeps_size();
    void bad_custom_input_data();
    void bad_custom_input();
    void valid_custom_input_data();
    void valid_custom_input();
    void preset_then_swap();
    void first_timer_hides_second_message();
    void notification_colours();
    void exit_button_quits();
    void sheet_stays_in_the_bar_data();
    void sheet_stays_in_the_bar();
    void folder_dialog_keeps_platform_colours();
    void folder_dialog_speaks_japanese();
    void bar_keeps_its_look();
    void corners_cut_where_unpainted();
    void list_edges_take_list_colours();
};

void TestControlPanel::widgets_and_texts()
{
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    QCOMPARE(panel->parent(), &frame);
    QCOMPARE(panel->owner, &frame);
    QCOMPARE(panel->objectName(), QStringLiteral("controlPanel"));
    QCOMPARE(panel->windowTitle(), QString::fromUtf16(u"Quendrix 操作バー"));
    QCOMPARE(panel->windowType(), Qt::Tool);
    QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(panel->testAttribute(Qt::WA_StyledBackground));
    QVERIFY(!panel->styleSheet().isEmpty());
    QCOMPARE(panel->styleSheet(), frame.styleSheet());

    auto *row = qobject_cast<QHBoxLayout *>(panel->layout());
    QVERIFY(row);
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
    QCOMPARE(panel->swap_button->minimumWidth(), panel->swap_button->maximumWidth());

    QPushButton *save = row_button(panel, 3);
    QVERIFY(save);
    QCOMPARE(save->text(), QString::fromUtf16(u"保存"));
    QCOMPARE(save->objectName(), QStringLiteral("saveButton"));
    // Full-width parentheses, not ASCII ones.
    QCOMPARE(save->toolTip(), QString::fromUtf16(u"キャプチャを保存\uFF08Enter\uFF09"));

    QCOMPARE(panel->folder_button->text(), QString::fromUtf16(u"保存先変更"));
    QCOMPARE(panel->folder_button->toolTip(), QString::fromUtf16(u"保存先を変更\n現在: ") +
                                                  QDir::toNativeSeparators(frame.output_folder));

    QPushButton *exit = row_button(panel, 5);
    QVERIFY(exit);
    QCOMPARE(exit->text(), QString::fromUtf16(u"終了"));
    QCOMPARE(exit->toolTip(), QString::fromUtf16(u"終了\uFF08Esc\uFF09"));

    QCOMPARE(panel->notification->objectName(), QStringLiteral("notification"));
    QVERIFY(panel->notification->text().isEmpty());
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
    QCOMPARE(validator->parent(), panel);
    QCOMPARE(validator->bottom(), 50);
    QCOMPARE(validator->top(), 16384);
}

void TestControlPanel::preset_items()
{
    IsolatedSettings store;
    CaptureFrame frame;
    const QComboBox *combo = frame.panel->size_combo;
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
    QVERIFY(!combo->itemData(4).isValid());
}

void TestControlPanel::selection_at_start_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("mode_after");
    QTest::newRow("preset mode, first preset")
        << QByteArray("width=1000\nheight=600\nsizeMode=preset\n") << 0 << "preset";
    QTest::newRow("preset mode, last preset")
        << QByteArray("width=1280\nheight=720\nsizeMode=preset\n") << 3 << "preset";
    QTest::newRow("preset mode, size that is no preset")
        << QByteArray("width=800\nheight=600\nsizeMode=preset\n") << 4 << "preset";
    QTest::newRow("preset mode, a preset turned round")
        << QByteArray("width=600\nheight=1000\nsizeMode=preset\n") << 4 << "preset";
    QTest::newRow("custom mode, size of a preset")
        << QByteArray("width=1200\nheight=675\nsizeMode=custom\n") << 4 << "custom";
    QTest::newRow("unknown mode, size of a preset")
        << QByteArray("width=1200\nheight=630\nsizeMode=weird\n") << 4 << "weird";
}

void TestControlPanel::selection_at_start()
{
    QFETCH(QByteArray, content);
    QFETCH(int, index);
    QFETCH(QString, mode_after);
    IsolatedSettings store;
    store.write_raw("[General]\n" + content);
    const QMap<QString, QString> written = store.stored();
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    QCOMPARE(panel->size_combo->currentIndex(), index);
    QCOMPARE(panel->custom_widget->isHidden(), index != custom_index(panel));
    QCOMPARE(frame.size_mode, mode_after);
    QCOMPARE(panel->width_edit->text(), QString::number(frame.capture_width));
    QCOMPARE(panel->height_edit->text(), QString::number(frame.capture_height));
    // Showing the values changed nothing and wrote nothing.
    QCOMPARE(store.stored(), written);
}

void TestControlPanel::update_values_blocks_signals()
{
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    int calls = 0;
    connect(panel->size_combo, &QComboBox::currentIndexChanged, panel, [&] { ++calls; });
    panel->update_values(1280, 720, QStringLiteral("/tmp/shots"), QStringLiteral("preset"));
    QCOMPARE(panel->size_combo->currentIndex(), 3);
    panel->update_values(333, 444, QStringLiteral("/tmp/shots"), QStringLiteral("preset"));
    QCOMPARE(panel->size_combo->currentIndex(), 4);
    QCOMPARE(calls, 0);
    // The frame was not touched: its size and mode are its own.
    QCOMPARE(QSize(frame.capture_width, frame.capture_height), QSize(1000, 600));
    QCOMPARE(frame.size_mode, QStringLiteral("preset"));
    QCOMPARE(panel->width_edit->text(), QStringLiteral("333"));
    QCOMPARE(panel->height_edit->text(), QStringLiteral("444"));
    QCOMPARE(panel->folder_button->toolTip(),
             QString::fromUtf16(u"保存先を変更\n現在: ") + QDir::toNativeSeparators("/tmp/shots"));
    QVERIFY(!store.exists());
}

void TestControlPanel::selecting_custom_item_keeps_size()
{
    IsolatedSettings store;
    store.write_raw("[General]\nwidth=1280\nheight=720\nsizeMode=preset\n");
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    QVERIFY(panel->custom_widget->isHidden());
    panel->size_combo->setCurrentIndex(custom_index(panel));
    QCOMPARE(QSize(frame.capture_width, frame.capture_height), QSize(1280, 720));
    QCOMPARE(frame.size(), QSize(1286, 726));
    QCOMPARE(frame.size_mode, QStringLiteral("custom"));
    QVERIFY(!panel->custom_widget->isHidden());
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
    QCOMPARE(store.stored(QStringLiteral("width")), QStringLiteral("1280"));
}

void TestControlPanel::bad_custom_input_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<bool>("message");
    QTest::newRow("empty width") << QString() << "720" << true;
    QTest::newRow("empty height") << "1280" << QString() << true;
    QTest::newRow("width 49") << "49"
                              << "720" << true;
    QTest::newRow("height 16385") << "1280"
                                  << "16385" << true;
    QTest::newRow("zero") << "0"
                          << "0" << true;
    QTest::newRow("negative") << "-100"
                              << "720" << true;
    QTest::newRow("letters") << "abc"
                             << "720" << true;
    // The validator may take a digit-group separator; the size must stay anyway, a message is
    // optional.
    QTest::newRow("group separator") << "1,280"
                                     << "720" << false;
}

void TestControlPanel::bad_custom_input()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(bool, message);
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    panel->size_combo->setCurrentIndex(custom_index(panel));
    QVERIFY(store.remove());
    panel->width_edit->setText(width);
    panel->height_edit->setText(height);
    panel->apply_custom_size();
    QCOMPARE(QSize(frame.capture_width, frame.capture_height), QSize(1000, 600));
    QCOMPARE(frame.size(), QSize(1006, 606));
    QVERIFY(!store.exists());
    if (message) {
        QVERIFY(!panel->notification->isHidden());
        // The whole message is the tool tip; a narrow screen may shorten the label's end.
        QCOMPARE(panel->notification->toolTip(), RANGE_MESSAGE);
        QVERIFY(panel->notification->text().startsWith(QStringLiteral("50～16384")));
        QCOMPARE(panel->notification->property("error").toBool(), true);
    }
}

void TestControlPanel::valid_custom_input_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("ordinary") << "640"
                              << "480" << QSize(640, 480);
    QTest::newRow("the limits") << "50"
                                << "16384" << QSize(50, 16384);
    // Typed, so custom, even though it is a preset's size.
    QTest::newRow("a preset's size") << "1280"
                                     << "720" << QSize(1280, 720);
}

void TestControlPanel::valid_custom_input()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, expected);
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    panel->width_edit->setText(width);
    panel->height_edit->setText(height);
    panel->apply_custom_size();
    QCOMPARE(QSize(frame.capture_width, frame.capture_height), expected);
    QCOMPARE(frame.size(), expected + QSize(6, 6));
    QCOMPARE(frame.size_mode, QStringLiteral("custom"));
    QCOMPARE(panel->size_combo->currentIndex(), custom_index(panel));
    QVERIFY(!panel->custom_widget->isHidden());
    QVERIFY(panel->notification->isHidden());
    QCOMPARE(store.stored(QStringLiteral("width")), width);
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
}

void TestControlPanel::preset_then_swap()
{
    IsolatedSettings store;
    store.write_raw("[General]\nwidth=800\nheight=500\nsizeMode=custom\n");
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    QCOMPARE(panel->size_combo->currentIndex(), custom_index(panel));

    panel->size_combo->setCurrentIndex(3);
    QCOMPARE(QSize(frame.capture_width, frame.capture_height), QSize(1280, 720));
    QCOMPARE(frame.size(), QSize(1286, 726));
    QCOMPARE(frame.size_mode, QStringLiteral("preset"));
    QVERIFY(panel->custom_widget->isHidden());
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("preset"));

    panel->swap_button->click();
    QCOMPARE(QSize(frame.capture_width, frame.capture_height), QSize(720, 1280));
    QCOMPARE(frame.size_mode, QStringLiteral("custom"));
    QCOMPARE(panel->size_combo->currentIndex(), custom_index(panel));
    QVERIFY(!panel->custom_widget->isHidden());
    QCOMPARE(panel->width_edit->text(), QStringLiteral("720"));
    QCOMPARE(store.stored(QStringLiteral("sizeMode")), QStringLiteral("custom"));
}

void TestControlPanel::first_timer_hides_second_message()
{
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const int plain_width = panel->width();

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

    // The second message's own timer later hides a third message shown in between.
    panel->show_notification(QStringLiteral("third"));
    QTRY_VERIFY_WITH_TIMEOUT(panel->notification->isHidden(), 3000);
}

void TestControlPanel::notification_colours()
{
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const QString saved = QString::fromUtf16(u"保存しました: 20250101_120000_001.png WWW");

    const auto render = [panel] { return panel->notification->grab().toImage(); };
    panel->show_notification(saved);
    QImage image = render();
    QVERIFY2(pixels_near(image, SUCCESS_COLOUR) > 10, "success text is not green");
    QCOMPARE(pixels_near(image, ERROR_COLOUR), 0);

    panel->show_notification(RANGE_MESSAGE + QStringLiteral(" WWW"), true);
    image = render();
    QVERIFY2(pixels_near(image, ERROR_COLOUR) > 10, "error text is not red");
    QCOMPARE(pixels_near(image, SUCCESS_COLOUR), 0);

    panel->show_notification(saved, false);
    image = render();
    QVERIFY2(pixels_near(image, SUCCESS_COLOUR) > 10, "success text after an error is not green");
    QCOMPARE(pixels_near(image, ERROR_COLOUR), 0);
    QCOMPARE(panel->notification->property("error").toBool(), false);
}

void TestControlPanel::exit_button_quits()
{
    IsolatedSettings store;
    CaptureFrame frame;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel));
    QPushButton *exit = row_button(frame.panel, 5);
    QVERIFY(exit);
    QTimer::singleShot(0, exit, [exit] { QTest::mouseClick(exit, Qt::LeftButton); });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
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
        widget->setFixedSize(120, 30);
        return widget;
    };

    IsolatedSettings store;
    CaptureFrame frame;
    // A window of the frame's own, as the toolkit's folder chooser is, and one of nobody's.
    QWidget dialog(&frame, Qt::Dialog);
    QWidget *inside = make(&dialog);
    QWidget plain;
    QWidget *reference = make(&plain);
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
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.ensurePolished();
    const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
    QVERIFY(!labels.isEmpty());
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
    // Qt's own chooser, which the toolkit draws where the desktop offers none: every button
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
    QCOMPARE(texts.size(), 5);
    for (const QString &text : texts) {
        // Kana or kanji: U+3040 to U+9FFF.
        const bool japanese = std::any_of(text.begin(), text.end(), [](QChar c) {
            return c.unicode() >= 0x3040 && c.unicode() <= 0x9fff;
        });
        QVERIFY2(japanese, qPrintable(text));
    }
}

void TestControlPanel::bar_keeps_its_look()
{
    IsolatedSettings store;
    store.write_raw("[General]\nwidth=800\nheight=500\nsizeMode=custom\n");
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));

    const QImage bar = panel->grab().toImage();
    QCOMPARE(QColor(bar.pixel(3, bar.height() / 2)), QColor(0x19, 0x1c, 0x22));
    QPushButton *save = row_button(panel, 3);
    const QImage button = save->grab().toImage();
    QCOMPARE(QColor(button.pixel(3, button.height() / 2)), QColor(0x17, 0x69, 0xaa));
    // The labels: light, 11 pixels at 96 dpi like the notification.
    panel->show_notification(QStringLiteral("saved"));
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    QCOMPARE(labels.size(), 3);
    QCOMPARE(panel->logicalDpiY(), 96);
    for (QLabel *label : labels) {
        // As asked of the font, in pixels or points: a platform without fonts has no QFontInfo.
        const QFont font = label->font();
        const qreal pixels = font.pixelSize() > 0 ? font.pixelSize()
                                                  : font.pointSizeF() * panel->logicalDpiY() / 72.0;
        QCOMPARE(qRound(pixels), 11);
        if (label != panel->notification)
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(0xf4, 0xf6, 0xf8));
    }
}

void TestControlPanel::corners_cut_where_unpainted()
{
    IsolatedSettings store;
    CaptureFrame frame;
    ControlPanel *panel = frame.panel;
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));

    // Twice: as shown, and grown by a message, when the mask must follow the new size.
    for (const bool grown : {false, true}) {
        if (grown)
            panel->show_notification(QStringLiteral("a message that widens the bar"));
        QImage painted(panel->size(), QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::transparent);
        panel->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRegion mask = panel->mask();
        QCOMPARE(mask.boundingRect(), panel->rect());
        QCOMPARE(qAlpha(painted.pixel(0, 0)), 0);
        // Where the sheet paints, the window shows; where it leaves the corner empty, the
        // mask cuts it away. Pixels of about half coverage may go either way.
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const int alpha = qAlpha(painted.pixel(x, y));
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
    IsolatedSettings store;
    CaptureFrame frame;
    frame.show();
    QComboBox *list = frame.panel->size_combo;
    QVERIFY(QTest::qWaitForWindowExposed(frame.panel));
    list->showPopup();
    QWidget *popup = list->view()->window();
    QTRY_VERIFY(popup->isVisible());

    // Around the items, the drop-down shows only the list's background and border colours.
    const QImage image = popup->grab().toImage();
    const QRect items = list->view()->geometry();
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
    QCOMPARE(QColor(image.pixel(image.width() / 2, 0)), allowed.at(1));
    QCOMPARE(QColor(image.pixel(image.width() / 2, 1)), allowed.at(0));
    list->hidePopup();
}

QTEST_MAIN(TestControlPanel)
#include "tst_control_panel.moc"
