#include <QTest>

#include "command_line.h"

// The console twin's check of a command line for the window, made before Qt exists,
// and Windows' "/?".
class TestCommandLineArguments : public QObject
{
    Q_OBJECT

private slots:
    void window_arguments_data();
    void window_arguments();
    void slash_question_mark_data();
    void slash_question_mark();
    void slash_question_mark_is_read_on_windows_only();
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
    QTest::newRow("value like an option") << QStringList{"-qwindowtitle", "-bogus"} << "";
    QTest::newRow("value option last") << QStringList{"-platform"} << "";
    QTest::newRow("stray") << QStringList{"C:\\Bilder Ärger"}
                           << "Unexpected argument \"C:\\Bilder Ärger\"";
    QTest::newRow("stray after a toolkit option")
        << QStringList{"-platform", "windows", "stray"} << "Unexpected argument \"stray\"";
    QTest::newRow("unknown option") << QStringList{"-bogus"} << "Unknown option 'bogus'.";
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
    QTest::newRow("the program's name") << QStringList{"/?"} << QStringList{"/?"};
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

QTEST_APPLESS_MAIN(TestCommandLineArguments)
#include "tst_command_line_arguments.moc"
