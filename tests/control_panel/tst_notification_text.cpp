#include <QFont>
#include <QFontMetrics>
#include <QTest>

#include "notification_text.h"

namespace {

const QString HEAD = QStringLiteral("保存できませんでした: 保存先がフォルダではなくファイルです: ");

// A path of exactly length characters under /home/user that ends in name.
QString long_path(int length, const QString &name, QChar separator = QLatin1Char('/'))
{
    QString path = QStringLiteral("/home/user");
    while (path.size() + 7 + 1 + name.size() <= length)
        path += separator + QStringLiteral("folder");
    path += QString(length - 1 - name.size() - path.size(), QLatin1Char('x'));
    return path + separator + name;
}

} // namespace

class TestNotificationText : public QObject
{
    Q_OBJECT

private slots:
    void fits_data();
    void fits();

private:
    QFont _font = [] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        return font;
    }();
};

void TestNotificationText::fits_data()
{
    const QFontMetrics metrics(_font);
    const auto width = [&metrics](const QString &text) { return metrics.horizontalAdvance(text); };

    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("starts");
    QTest::addColumn<QString>("ends");

    const QString path_300 = long_path(300, QStringLiteral("20261218_101010.png"));
    QCOMPARE(path_300.size(), 300);
    const QString message = HEAD + path_300;
    QTest::newRow("fits: whole") << message << width(message) << message << message;
    // Room for the kept parts and a little more, whatever font the platform falls back to.
    const auto room = [&width](const QString &starts, const QString &ends) {
        return width(starts + QStringLiteral("…") + ends) + 40;
    };
    QTest::newRow("300 characters: head and name stay")
        << message << room(HEAD + QStringLiteral("/ho"), QStringLiteral("/20261218_101010.png"))
        << HEAD + QStringLiteral("/ho") << QStringLiteral("/20261218_101010.png");
    QTest::newRow("name only just fits")
        << message << width(HEAD + QStringLiteral("…/20261218_101010.png")) + 2 << HEAD
        << QStringLiteral("…/20261218_101010.png");

    const QString windows =
        HEAD + long_path(300, QStringLiteral("Screenshots"), QLatin1Char('\\'))
                   .replace(QStringLiteral("/home/user"), QStringLiteral("C:\\Users\\user"));
    QTest::newRow("Windows path") << windows
                                  << room(HEAD + QStringLiteral("C:\\"),
                                          QStringLiteral("\\Screenshots"))
                                  << HEAD + QStringLiteral("C:\\")
                                  << QStringLiteral("\\Screenshots");
    const QString share = QStringLiteral("フォルダに書き込めません（Access denied）: \\\\server") +
                          long_path(200, QStringLiteral("shots"), QLatin1Char('\\')).mid(10);
    QTest::newRow("network share")
        << share << width(share.left(40)) + 150
        << QStringLiteral("フォルダに書き込めません（Access denied）: \\\\")
        << QStringLiteral("\\shots");

    const QString spaced = HEAD + QStringLiteral("/home/user/My Pictures/") +
                           QString(150, QLatin1Char('x')) + QStringLiteral("/Screen shots");
    QTest::newRow("spaces in the path") << spaced << width(HEAD) + 200 << HEAD + QStringLiteral("/")
                                        << QStringLiteral("x/Screen shots");
    const QString trailing = HEAD + long_path(200, QStringLiteral("captures/"));
    QTest::newRow("trailing separator")
        << trailing << width(HEAD) + 150 << HEAD << QStringLiteral("x/captures/");

    // A name too long by itself is shortened in its middle too; its end still shows.
    const QString long_name =
        HEAD + QStringLiteral("/tmp/") + QString(250, QLatin1Char('a')) + QStringLiteral("_end");
    QTest::newRow("name too long itself")
        << long_name << width(HEAD) + 150 << HEAD + QStringLiteral("/") << QStringLiteral("a_end");

    // Where the whole head leaves no room for the path, the outcome before the first ": " is
    // left out, so that the cause and the name still show.
    const QString cause = QStringLiteral("保存先がフォルダではなくファイルです: ");
    QTest::newRow("outcome left out for the cause")
        << message << room(cause + QStringLiteral("/ho"), QStringLiteral("/20261218_101010.png"))
        << cause + QStringLiteral("/") << QStringLiteral("/20261218_101010.png");

    // Where not even the text before the path fits, the start stays: what failed and why.
    QTest::newRow("head too long")
        << message << width(HEAD.left(12)) << QStringLiteral("保存でき") << QStringLiteral("…");
    const QString plain = QStringLiteral("保存できませんでした: ") + QString(200, QChar(0x753B));
    QTest::newRow("no path") << plain << 300 << QStringLiteral("保存できませんでした: 画")
                             << QStringLiteral("…");
}

void TestNotificationText::fits()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, starts);
    QFETCH(QString, ends);
    const QFontMetrics metrics(_font);
    const QString fitted = fit_message(text, metrics, width);
    QVERIFY2(metrics.horizontalAdvance(fitted) <= width,
             qPrintable(QStringLiteral("%1 px > %2: %3")
                            .arg(metrics.horizontalAdvance(fitted))
                            .arg(width)
                            .arg(fitted)));
    QVERIFY2(fitted.startsWith(starts), qPrintable(fitted));
    QVERIFY2(fitted.endsWith(ends), qPrintable(fitted));
    // Shortened, with a mark where text was left out, exactly when it did not fit.
    QCOMPARE(fitted == text, metrics.horizontalAdvance(text) <= width);
    QCOMPARE(fitted.contains(QChar(0x2026)), fitted != text);
}

QTEST_MAIN(TestNotificationText)
#include "tst_notification_text.moc"
