/*
 * Pins down how setting_int_value() turns a stored variant into an int: a readable number is cut
 * to a whole one and clamped to the range of int, and anything else gives an empty optional.
 * conversion_data() pairs each variant with the optional expected, and conversion() compares the
 * two.
 */
#include <QTest>

#include <climits>

#include <limits>

#include "setting_value.h"

using OptionalInt = std::optional<int>;
// addColumn() and QFETCH pass values through Qt's metatype system, so the optional has to be known
// to it.
Q_DECLARE_METATYPE(OptionalInt)

class TestSettingValue : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
};

void TestSettingValue::conversion_data()
{
    constexpr int int_max = std::numeric_limits<int>::max();
    constexpr int int_min = std::numeric_limits<int>::min();
    // Empty, not 0: an unreadable value must stay distinct from a stored zero.
    const OptionalInt none;
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<OptionalInt>("expected");

    QTest::newRow("int") << QVariant(1280) << OptionalInt(1280);
    QTest::newRow("negative int") << QVariant(-300) << OptionalInt(-300);
    QTest::newRow("uint") << QVariant(720u) << OptionalInt(720);
    QTest::newRow("long long in range") << QVariant(qlonglong(4096)) << OptionalInt(4096);
    // The low 32 bits of 1 << 40 are all zero, so plain narrowing would give 0; the nearest end of
    // int's range is expected instead.
    QTest::newRow("long long above int") << QVariant(qlonglong(1) << 40) << OptionalInt(int_max);
    QTest::newRow("long long below int") << QVariant(-(qlonglong(1) << 40)) << OptionalInt(int_min);
    QTest::newRow("unsigned long max")
        << QVariant::fromValue(std::numeric_limits<unsigned long>::max()) << OptionalInt(int_max);
    QTest::newRow("unsigned long long max")
        << QVariant(std::numeric_limits<qulonglong>::max()) << OptionalInt(int_max);

    // Text is a decimal integer with an optional sign directly before the digits; spaces, tabs and
    // newlines around it are ignored.
    QTest::newRow("text") << QVariant(QStringLiteral("1200")) << OptionalInt(1200);
    QTest::newRow("text plus and spaces") << QVariant(QStringLiteral(" +12 ")) << OptionalInt(12);
    QTest::newRow("text minus and spaces") << QVariant(QStringLiteral(" -7 ")) << OptionalInt(-7);
    QTest::newRow("text tab and newline")
        << QVariant(QStringLiteral("\t630\n")) << OptionalInt(630);
    QTest::newRow("text int max") << QVariant(QStringLiteral("2147483647")) << OptionalInt(int_max);
    QTest::newRow("text int min") << QVariant(QStringLiteral("-2147483648"))
                                  << OptionalInt(int_min);
    // This number still fits a long long and the ones after it don't, so a failed 64-bit parse
    // alone can't mean unreadable. The sign picks the end of the range.
    QTest::newRow("text above int")
        << QVariant(QStringLiteral("99999999999")) << OptionalInt(int_max);
    QTest::newRow("text beyond long long")
        << QVariant(QStringLiteral(" 99999999999999999999999 ")) << OptionalInt(int_max);
    QTest::newRow("text below long long")
        << QVariant(QStringLiteral("-99999999999999999999999")) << OptionalInt(int_min);
    QTest::newRow("text a thousand digits")
        << QVariant(QString(1000, QLatin1Char('9'))) << OptionalInt(int_max);
    QTest::newRow("text a thousand digits, negative")
        << QVariant(QLatin1Char('-') + QString(1000, QLatin1Char('9'))) << OptionalInt(int_min);
    // From here on the text is no plain integer, and it isn't read in part: "12abc" doesn't give
    // 12.
    QTest::newRow("text group separator") << QVariant(QStringLiteral("1,000")) << none;
    QTest::newRow("text underscore separator") << QVariant(QStringLiteral("1_000")) << none;
    QTest::newRow("text abc") << QVariant(QStringLiteral("abc")) << none;
    QTest::newRow("text empty") << QVariant(QString()) << none;
    QTest::newRow("text spaces only") << QVariant(QStringLiteral("   ")) << none;
    QTest::newRow("text exponent") << QVariant(QStringLiteral("1e9")) << none;
    // 1000 would fit, so it is the notation that is refused, not the size.
    QTest::newRow("text exponent in range") << QVariant(QStringLiteral("1e3")) << none;
    QTest::newRow("text nan") << QVariant(QStringLiteral("nan")) << none;
    QTest::newRow("text NaN") << QVariant(QStringLiteral("NaN")) << none;
    QTest::newRow("text inf") << QVariant(QStringLiteral("inf")) << none;
    QTest::newRow("text -inf") << QVariant(QStringLiteral("-inf")) << none;
    QTest::newRow("text trailing letters") << QVariant(QStringLiteral("12abc")) << none;
    QTest::newRow("text decimal point") << QVariant(QStringLiteral("3.9")) << none;
    QTest::newRow("text space inside") << QVariant(QStringLiteral("1 2")) << none;
    QTest::newRow("text hex") << QVariant(QStringLiteral("0x10")) << none;
    QTest::newRow("text sign only") << QVariant(QStringLiteral("-")) << none;
    QTest::newRow("text sign apart from the digits") << QVariant(QStringLiteral("- 5")) << none;

    // The fraction is dropped toward zero: -3.9 gives -3, not -4. The same number as text, "3.9",
    // gives nothing.
    QTest::newRow("double 3.9") << QVariant(3.9) << OptionalInt(3);
    QTest::newRow("double -3.9") << QVariant(-3.9) << OptionalInt(-3);
    QTest::newRow("double 1234.7") << QVariant(1234.7) << OptionalInt(1234);
    QTest::newRow("float 55.5") << QVariant(55.5f) << OptionalInt(55);
    // NaN and the infinities give nothing, while a huge finite value is clamped.
    QTest::newRow("double nan") << QVariant(std::numeric_limits<double>::quiet_NaN()) << none;
    QTest::newRow("double inf") << QVariant(std::numeric_limits<double>::infinity()) << none;
    QTest::newRow("double -inf") << QVariant(-std::numeric_limits<double>::infinity()) << none;
    QTest::newRow("double huge") << QVariant(1e300) << OptionalInt(INT_MAX);
    QTest::newRow("double hugely negative") << QVariant(-1e300) << OptionalInt(INT_MIN);
    // INT_MAX + 1, which a double holds exactly.
    QTest::newRow("double just above int") << QVariant(2147483648.0) << OptionalInt(INT_MAX);

    QTest::newRow("list") << QVariant(QVariantList{1, 2}) << none;
    QTest::newRow("string list") << QVariant(QStringList{QStringLiteral("5")}) << none;
    // QVariant's own toInt() would turn true into 1 and the bytes "12" into 12; here the stored
    // type rules both out.
    QTest::newRow("bool true") << QVariant(true) << none;
    QTest::newRow("bool false") << QVariant(false) << none;
    QTest::newRow("date") << QVariant(QDate(2024, 1, 2)) << none;
    QTest::newRow("point") << QVariant(QPoint(10, 20)) << none;
    QTest::newRow("size") << QVariant(QSize(300, 200)) << none;
    QTest::newRow("byte array") << QVariant(QByteArray("12")) << none;
    QTest::newRow("invalid") << QVariant() << none;
}

void TestSettingValue::conversion()
{
    QFETCH(QVariant, value);
    QFETCH(OptionalInt, expected);
    const OptionalInt actual = setting_int_value(value);
    // Presence is compared first, and QCOMPARE leaves the function on a mismatch, so *actual is
    // read only when both hold a value.
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(*actual, *expected);
}

QTEST_APPLESS_MAIN(TestSettingValue)
#include "tst_setting_value.moc"
