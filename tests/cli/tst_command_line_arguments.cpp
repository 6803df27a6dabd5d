/*
 * Pins down how command lines are sorted into actions and which error texts go with them, by
 * handing argument lists straight to the parsing functions and comparing the returned CommandLine.
 * Qt Test pairs each test slot with the slot of the same name ending in _data, runs that one first
 * to fill a table, then calls the test once per row. The rows share no state, so one can be added
 * or removed without touching the others. Column names and types must match the QFETCH lines that
 * read them.
 */
#include <QTest>

#include "command_line.h"

// The console twin's check of a command line for the window, made before Qt exists,
// Windows' "/?", and the forms of the box a capture takes.
class TestCommandLineArguments : public QObject
{
    Q_OBJECT

private slots:
    void window_arguments_data();
    void window_arguments();
    void slash_question_mark_data();
    void slash_question_mark();
    void slash_question_mark_is_read_on_windows_only();
    void box_forms_data();
    void box_forms();
};

void TestCommandLineArguments::window_arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error"); // empty: the window starts
    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("a platform") << QStringList{"-platform", "windows"} << "";
    QTest::newRow("two dashes") << QStringList{"--platform", "windows"} << "";
    QTest::newRow("value and flag") << QStringList{"-style", "fusion", "-reverse"} << "";
    // The value is the option's, whatever it looks like.
    QTest::newRow("value like an argument") << QStringList{"-qwindowtitle", "Ärger 画面"} << "";
    // The option takes the next argument as its value unseen, so "-bogus" passes here although it
    // is refused when it stands alone.
    QTest::newRow("value like an option") << QStringList{"-qwindowtitle", "-bogus"} << "";
    // A missing value is not an error at this stage: the action is still Windowed.
    QTest::newRow("value option last") << QStringList{"-platform"} << "";
    QTest::newRow("stray") << QStringList{"C:\\Bilder Ärger"}
                           << "Unexpected argument \"C:\\Bilder Ärger\"";
    // "windows" is used up as the value of -platform, which leaves "stray" as the first argument
    // that belongs to nothing.
    QTest::newRow("stray after a toolkit option")
        << QStringList{"-platform", "windows", "stray"} << "Unexpected argument \"stray\"";
    QTest::newRow("unknown option") << QStringList{"-bogus"} << "Unknown option 'bogus'.";
    // -reverse takes no value, so "--bogus" is read as an option of its own; the message names it
    // without its dashes.
    QTest::newRow("unknown long option")
        << QStringList{"-reverse", "--bogus"} << "Unknown option 'bogus'.";
    QTest::newRow("a lone dash") << QStringList{"-"} << "Unexpected argument \"-\"";
}

void TestCommandLineArguments::window_arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    // The same answer as the window program's own check once Qt took its options.
    const CommandLine command =
        check_window_arguments(QStringList{QStringLiteral("quendrix")} + arguments);
    // The expected action follows from the error column alone, so a row cannot state an error and
    // still expect the window.
    QCOMPARE(command.action,
             error.isEmpty() ? CommandLine::Action::Windowed : CommandLine::Action::Malformed);
    QCOMPARE(command.error, error);
}

void TestCommandLineArguments::slash_question_mark_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("read");
    QTest::newRow("alone") << QStringList{"quendrix", "/?"} << QStringList{"quendrix", "--help"};
    QTest::newRow("after others") << QStringList{"quendrix", "--capture", "0,0,1,1", "/?"}
                                  << QStringList{"quendrix", "--capture", "0,0,1,1", "--help"};
    // The first entry is the program's name and stays as it is, even when it reads "/?".
    QTest::newRow("the program's name") << QStringList{"/?"} << QStringList{"/?"};
    // Only an argument that is exactly "/?" is replaced; longer or similar switches pass through
    // unchanged.
    QTest::newRow("other switches")
        << QStringList{"quendrix", "/h", "/?x", "-?"} << QStringList{"quendrix", "/h", "/?x", "-?"};
}

void TestCommandLineArguments::slash_question_mark()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, read);
    QCOMPARE(with_slash_question_mark_as_help(arguments), read);
}

void TestCommandLineArguments::slash_question_mark_is_read_on_windows_only()
{
    const CommandLine command =
        parse_command_line({QStringLiteral("quendrix"), QStringLiteral("/?")});
#ifdef Q_OS_WIN
    QCOMPARE(command.action, CommandLine::Action::Help);
#else
    // The window program's own check refuses it, as any stray argument.
    QCOMPARE(command.action, CommandLine::Action::Windowed);
#endif
}

void TestCommandLineArguments::box_forms_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QRect>("box"); // null: refused with error
    QTest::addColumn<QString>("error");
    const QString no_form = QStringLiteral("--capture needs X,Y,W,H in whole numbers, not \"%1\"");
    // Builds the row for input that breaks the X,Y,W,H form; the message must quote the typed text
    // unchanged, spaces and signs included.
    const auto refused = [&](const char *name, const QString &typed) {
        QTest::newRow(name) << typed << QRect() << no_form.arg(typed);
    };
    QTest::newRow("plain") << "10,20,300,200" << QRect(10, 20, 300, 200) << "";
    QTest::newRow("spaces around each") << " 1 , 2 ,\t3,4 " << QRect(1, 2, 3, 4) << "";
    QTest::newRow("signs on the position") << "+5,-7,3,4" << QRect(5, -7, 3, 4) << "";
    QTest::newRow("line ends after it") << "1,2,3,4\n\n" << QRect(1, 2, 3, 4) << "";
    QTest::newRow("leading zeros") << "007,0,010,1" << QRect(7, 0, 10, 1) << "";
    // A sign is allowed on X and Y only, since a position may be negative but a size may not.
    refused("sign on the width", QStringLiteral("1,2,+3,4"));
    refused("sign on the height", QStringLiteral("1,2,3,-4"));
    refused("a comma more", QStringLiteral("1,2,3,4,"));
    refused("a part empty", QStringLiteral("1,,3,4"));
    refused("space inside a number", QStringLiteral("1 0,2,3,4"));
    refused("sign alone", QStringLiteral("-,2,3,4"));
    // Only the ASCII digits 0 to 9 count, though Unicode classes these characters as digits too.
    refused("full-width digit", QStringLiteral("\uFF11,2,3,4"));
    refused("Arabic-Indic digit", QStringLiteral("\u0663,2,3,4"));
    refused("ideographic space", QStringLiteral("\u30001,2,3,4"));
    refused("no-break space", QStringLiteral("1,2,3,4\u00A0"));
    // The form is right, so the size message is expected and not the one about whole numbers. The
    // 20 digits exceed the largest unsigned 64-bit value, 18446744073709551615, yet must come back
    // exactly as typed.
    QTest::newRow("number beyond 64 bits")
        << "1,2,99999999999999999999,4" << QRect()
        << "--capture: the width and the height must be 1 to 16384, not 99999999999999999999 x 4";
    // The number itself fits a 32-bit int, but adding the width of 1 gives 2147483648, which does
    // not. The message shows it without the surrounding spaces.
    QTest::newRow("position out of range")
        << " 2147483647 ,0,1,1" << QRect()
        << "--capture: the position 2147483647,0 is out of range";
}

void TestCommandLineArguments::box_forms()
{
    QFETCH(QString, typed);
    QFETCH(QRect, box);
    QFETCH(QString, error);
    const CommandLine command =
        parse_command_line({QStringLiteral("quendrix"), QStringLiteral("--capture"), typed});
    // A default QRect has width and height 0 and is null, which marks the refused rows; an
    // accepted box has a size of at least 1 x 1.
    if (box.isNull()) {
        QCOMPARE(command.action, CommandLine::Action::Malformed);
        QCOMPARE(command.error, error);
    } else {
        QCOMPARE(command.action, CommandLine::Action::Capture);
        QCOMPARE(command.box, box);
    }
}

// No application object is created, so the functions under test must work without one.
QTEST_APPLESS_MAIN(TestCommandLineArguments)
#include "tst_command_line_arguments.moc"
