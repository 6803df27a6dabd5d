// The bar's row as it is laid out on the screen: 7 pixels inside its border at the sides and 6
// at the top and bottom, 5 between its widgets, 4 between those of the custom-size row, and a
// size list of at least 138 pixels.
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <algorithm>

#include "control_panel.h"
#include "style_sheet.h"

namespace {

// The widgets shown directly in parent, left to right.
QList<QWidget *> shown_row(const QWidget *parent)
{
    QList<QWidget *> row;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(parent) && !child->isWindow())
            row.append(child);
    }
    std::sort(row.begin(), row.end(),
              [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
    return row;
}

// The room between the widgets of a row and around them, inside the parent's border, as
// "left | gaps | right, top, bottom".
QString spacing_of(const QWidget *parent)
{
    const QList<QWidget *> row = shown_row(parent);
    if (row.isEmpty())
        return QStringLiteral("nothing shown");
    const QRect inside = parent->contentsRect();
    QStringList gaps;
    int top = inside.height();
    int bottom = inside.height();
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QRect widget = row.at(i)->geometry();
        if (i > 0)
            gaps << QString::number(widget.left() - row.at(i - 1)->geometry().right() - 1);
        top = std::min(top, widget.top() - inside.top());
        bottom = std::min(bottom, inside.bottom() - widget.bottom());
    }
    return QStringLiteral("%1 | %2 | %3, %4, %5")
        .arg(row.first()->x() - inside.left())
        .arg(gaps.join(QLatin1Char(' ')))
        .arg(inside.right() - row.last()->geometry().right())
        .arg(top)
        .arg(bottom);
}

} // namespace

class TestBarLayout : public QObject
{
    Q_OBJECT

private slots:
    void spacing_data();
    void spacing();
};

void TestBarLayout::spacing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("custom_row");

    // The list, the swap, save, folder and exit buttons; with a custom size its row after the
    // list, with a message the message last.
    QTest::newRow("preset") << "preset" << QString() << "7 | 5 5 5 5 | 7, 6, 6" << QString();
    QTest::newRow("custom size") << "custom" << QString() << "7 | 5 5 5 5 5 | 7, 6, 6"
                                 << "0 | 4 4 4 4 | 0, 0, 0";
    QTest::newRow("custom size and a message")
        << "custom" << QStringLiteral("保存しました: 20240305_140709.png")
        << "7 | 5 5 5 5 5 5 | 7, 6, 6"
        << "0 | 4 4 4 4 | 0, 0, 0";
}

void TestBarLayout::spacing()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    QFETCH(QString, bar);
    QFETCH(QString, custom_row);
    // The bar as the frame makes and fills it, on its own.
    ControlPanel made;
    ControlPanel *panel = &made;
    panel->setStyleSheet(QString::fromUtf8(STYLE_SHEET));
    panel->update_values(1000, 600, QStringLiteral("/tmp/shots"), mode);
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    // The frame's placement lets the bar take its size after every show.
    panel->take_preferred_size();
    if (!message.isEmpty())
        panel->show_notification(message);

    QCOMPARE(spacing_of(panel), bar);
    QCOMPARE(panel->custom_widget->isVisible(), !custom_row.isNull());
    if (!custom_row.isNull())
        QCOMPARE(spacing_of(panel->custom_widget), custom_row);
    QVERIFY2(panel->size_combo->width() >= 138,
             qPrintable(QString::number(panel->size_combo->width())));
    QCOMPARE(shown_row(panel).first(), panel->size_combo);
}

QTEST_MAIN(TestBarLayout)
#include "tst_bar_layout.moc"
