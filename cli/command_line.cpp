/*
 * Sorts a command line into windowed, help, version, capture or malformed, working on plain
 * strings so that no application object is needed. parse_command_line first scans for one of the
 * program's own options and builds the costly Qt parser only when it finds one; the box is then
 * read in 64 bits and checked against int. check_window_arguments instead strips the toolkit's
 * options and lets check_leftover_arguments judge what remains. Both paths share the two toolkit
 * tables.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QList>
#include <QStringView>

#include <algorithm>
#include <iterator>
#include <limits>

#include "app_constants.h"

namespace {

// Qt reads these from the same command line; they must not count as unknown.
const char *const TOOLKIT_VALUE_OPTIONS[] = {"platform",        "platformpluginpath",
                                             "platformtheme",   "plugin",
                                             "qmljsdebugger",   "display",
                                             "qwindowgeometry", "geometry",
                                             "qwindowtitle",    "title",
                                             "qwindowicon",     "icon",
                                             "session",         "name",
                                             "style",           "stylesheet"};
// These take no value, so the argument after one is judged on its own. A name in the wrong table
// would swallow the next argument or leave its value behind as a stray one.
const char *const TOOLKIT_FLAG_OPTIONS[] = {"reverse", "sync", "nograb", "dograb", "widgetcount"};

// Windows' own way to ask any program for its help.
constexpr bool SLASH_QUESTION_MARK_IS_HELP = QUENDRIX_WINDOWS_SWITCHES;

template <std::size_t N> bool is_one_of(QStringView name, const char *const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names),
                       [&](const char *known) { return name == QLatin1String(known); });
}

// An option's name without its dashes (one or two).
QStringView option_name(const QString &argument)
{
    // The view points into argument, which must outlive it.
    return QStringView(argument).mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
}

// Looked at on every start, the windowed one too: plain text work, no pattern to compile.
bool is_own_option(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return false;
    QStringView name = option_name(argument);
    // Cut at the first equals sign only: "--output=a=b" gives "output".
    if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0)
        name = name.left(equals);
    // These must match the names Parser registers. An option missing here would, when given alone,
    // never reach the parser and would count as windowed.
    for (const char *own : {"capture", "output", "help", "h", "version", "v"}) {
        if (name == QLatin1String(own))
            return true;
    }
    return false;
}

// Serves both the parsing and the help text, so the two list the same options. The toolkit's
// options are registered but hidden from the help.
struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption capture{QStringLiteral("capture"),
                               QStringLiteral("Save the box with its top-left corner at X,Y (may "
                                              "be negative) and size W x H (1 to %1) as a PNG.")
                                   .arg(MAX_CAPTURE_SIZE),
                               QStringLiteral("X,Y,W,H")};
    QCommandLineOption output{QStringLiteral("output"),
                              QStringLiteral("Write exactly FILE (never replacing one) instead of "
                                             "a time-stamped file in the output folder; - writes "
                                             "the PNG to standard output."),
                              QStringLiteral("FILE")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the version and exit.")};

    Parser()
    {
        // Makes "-platform" one long name. Qt's default would read it as the bundled short options
        // p, l, a and so on.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(QStringLiteral(
            "Without options, shows the capture frame. With --capture, saves one box\n"
            "of the desktop as a PNG and prints its path, showing no window.\n"
            "Exit status: 0 saved, 1 the capture or the write failed, 2 a malformed\n"
            "command line."));
        parser.addOptions({capture, output, help, version});
        for (const char *name : TOOLKIT_VALUE_OPTIONS) {
            // The value name, "v", is what makes the option take a value; the flags below have
            // none.
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("v"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char *name : TOOLKIT_FLAG_OPTIONS) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }
};

bool is_ascii_space(QChar c)
{
    // The range from tab to carriage return also takes in line feed, vertical tab and form feed.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

QStringView trimmed_of_ascii_spaces(QStringView text)
{
    while (!text.isEmpty() && is_ascii_space(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && is_ascii_space(text.back()))
        text.chop(1);
    return text;
}

// ASCII digits, after a sign where one is allowed.
bool has_form_of_whole_number(QStringView text, bool signed_number)
{
    // At most one sign is taken off, so "+-5" fails on the minus that is left and a lone "-" fails
    // as empty.
    if (signed_number && (text.startsWith(u'-') || text.startsWith(u'+')))
        text = text.sliced(1);
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "X,Y,W,H" in whole numbers, with spaces around each; the box's edges must stay within int.
// Read by hand: a pattern would first be compiled, a tenth of a millisecond of a command line.
bool parse_box(const QString &text, QRect *box, QString *error)
{
    // Empty parts are kept: "1,2,,4" still has four parts and fails on the third, while "1,2,3,4,"
    // has five and fails on the count.
    QList<QStringView> numbers = QStringView(text).split(u',');
    for (QStringView &number : numbers)
        number = trimmed_of_ascii_spaces(number);
    if (numbers.size() != 4 || !has_form_of_whole_number(numbers[0], true) ||
        !has_form_of_whole_number(numbers[1], true) ||
        !has_form_of_whole_number(numbers[2], false) ||
        !has_form_of_whole_number(numbers[3], false)) {
        *error = QStringLiteral("--capture needs X,Y,W,H in whole numbers, not \"%1\"").arg(text);
        return false;
    }
    qint64 values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // The form is already checked, so a failure here can only mean too many digits. The
        // largest qint64 stands in and fails the size or position check below, which gives a range
        // message instead of one about the form; a hugely negative X ends there too.
        values[i] = numbers[i].toLongLong(&ok);
        if (!ok)
            values[i] = std::numeric_limits<qint64>::max();
    }
    const auto [x, y, width, height] = values;
    if (width < 1 || width > MAX_CAPTURE_SIZE || height < 1 || height > MAX_CAPTURE_SIZE) {
        *error = QStringLiteral("--capture: the width and the height must be 1 to %1, not %2 x %3")
                     .arg(MAX_CAPTURE_SIZE)
                     .arg(numbers[2], numbers[3]);
        return false;
    }
    constexpr qint64 LOW = std::numeric_limits<int>::min();
    constexpr qint64 HIGH = std::numeric_limits<int>::max();
    // Comparing with HIGH - width keeps x + width within int: for a width of 100 the largest x is
    // 2147483547. *box is written only after this last check.
    if (x < LOW || y < LOW || x > HIGH - width || y > HIGH - height) {
        *error = QStringLiteral("--capture: the position %1,%2 is out of range")
                     .arg(numbers[0], numbers[1]);
        return false;
    }
    *box = QRect(int(x), int(y), int(width), int(height));
    return true;
}

// Starts from a fresh CommandLine, so a half-filled one with a box or an output never goes out
// with an error.
CommandLine malformed(const QString &error)
{
    CommandLine command;
    command.action = CommandLine::Action::Malformed;
    command.error = error;
    return command;
}

} // namespace

// The first check that applies decides. --help therefore wins over --version, a stray argument or
// a bad box, but not over an option the parser doesn't know, since the parse error comes first.
CommandLine parse_command_line(const QStringList &typed)
{
    const QStringList arguments =
        SLASH_QUESTION_MARK_IS_HELP ? with_slash_question_mark_as_help(typed) : typed;
    CommandLine command;
    // Skips the program name; the min() keeps the start from passing the end when the list is
    // empty.
    if (std::none_of(arguments.begin() + std::min<qsizetype>(1, arguments.size()), arguments.end(),
                     is_own_option))
        return command;

    Parser p;
    // parse() reports an error by its result, where process() would print it and end the program
    // itself.
    if (!p.parser.parse(arguments))
        return malformed(p.parser.errorText());
    if (p.parser.isSet(p.help)) {
        command.action = CommandLine::Action::Help;
        return command;
    }
    if (p.parser.isSet(p.version)) {
        command.action = CommandLine::Action::Version;
        return command;
    }
    if (!p.parser.positionalArguments().isEmpty())
        return malformed(QStringLiteral("Unexpected argument \"%1\"")
                             .arg(p.parser.positionalArguments().constFirst()));
    if (!p.parser.isSet(p.capture))
        return malformed(QStringLiteral("--output needs --capture"));
    // value() gives only the last of several, so a repeated option would otherwise silently
    // override the earlier one.
    if (p.parser.values(p.capture).size() > 1 || p.parser.values(p.output).size() > 1)
        return malformed(QStringLiteral("--capture and --output may each be given once"));
    QString error;
    if (!parse_box(p.parser.value(p.capture), &command.box, &error))
        return malformed(error);
    // An empty output stands for the stored folder in CommandLine, so "--output=" must stop here
    // or it would save there unasked.
    if (p.parser.isSet(p.output) && p.parser.value(p.output).isEmpty())
        return malformed(QStringLiteral("--output needs a file name, or - for standard output"));
    command.output = p.parser.value(p.output);
    command.action = CommandLine::Action::Capture;
    // Every name asked for was registered by Parser; isSet() warns about names it doesn't know.
    // The result later keeps run_command_line from taking the windowless grabber.
    const auto given = [&](const char *name) { return p.parser.isSet(QString::fromLatin1(name)); };
    command.toolkit_options =
        std::any_of(std::begin(TOOLKIT_VALUE_OPTIONS), std::end(TOOLKIT_VALUE_OPTIONS), given) ||
        std::any_of(std::begin(TOOLKIT_FLAG_OPTIONS), std::end(TOOLKIT_FLAG_OPTIONS), given);
    return command;
}

CommandLine check_leftover_arguments(const QStringList &arguments)
{
    // Nothing beyond the program name: the default CommandLine is Windowed.
    if (arguments.size() < 2)
        return CommandLine();
    const QString &first = arguments.at(1);
    // A lone "-" has no option name to show and is reported as an unexpected argument.
    if (first.startsWith(QLatin1Char('-')) && first.size() > 1)
        return malformed(QStringLiteral("Unknown option '%1'.").arg(option_name(first)));
    return malformed(QStringLiteral("Unexpected argument \"%1\"").arg(first));
}

CommandLine check_window_arguments(const QStringList &arguments)
{
    // Taken off as Qt takes them: a value option with the argument after it.
    QStringList left;
    // The program name at index 0 is kept whatever it looks like, because check_leftover_arguments
    // skips the first entry. "quendrix -platform xcb foo" leaves "quendrix foo", and "foo" is then
    // reported.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i > 0 && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            const QStringView name = option_name(argument);
            if (is_one_of(name, TOOLKIT_VALUE_OPTIONS)) {
                // Steps over the value as well. If the value is missing at the end, the index just
                // passes the size and the loop stops.
                ++i;
                continue;
            }
            if (is_one_of(name, TOOLKIT_FLAG_OPTIONS))
                continue;
        }
        left.append(argument);
    }
    return check_leftover_arguments(left);
}

QStringList with_slash_question_mark_as_help(QStringList arguments)
{
    // Only an argument that is exactly "/?" changes, wherever it stands after the program name.
    // The list came by value, so the caller's copy stays as typed.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("/?"))
            arguments[i] = QStringLiteral("--help");
    }
    return arguments;
}

QStringList command_line_arguments(int argc, char **argv)
{
    QStringList arguments;
    // argv[0] stays first, as the functions above count on when they skip index 0.
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

QString command_line_usage()
{
    return QStringLiteral("Usage: quendrix [toolkit options]\n"
                          "       quendrix --capture X,Y,W,H [--output FILE | --output -]\n"
                          "       quendrix --help | --version\n");
}

QString command_line_help()
{
    Parser p;
    // The parser's own first line names no program before the application exists.
    const QString options = p.parser.helpText();
    // Cuts the parser's first line but keeps its line break, which leaves a blank line between the
    // usage text and the description.
    return command_line_usage() + options.mid(options.indexOf(QLatin1Char('\n')));
}
