/*
 * Builds a package from the finished build, unpacks it and checks what a user would get: the set
 * of files, the dependencies and a running program. initTestCase does the building and fills _deb,
 * _root and _depends, which the other slots only read. The dependencies are checked from two
 * sides: against a fixed list of package names, and against the libraries recorded in the
 * program's binary, traced back to the packages that own them on this system.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include "installed_layout.h"
#include "installed_program.h"
#include "run_tool.h"
#include "support/test_support.h"

// The Debian package that `make package` builds, made by CPack from this build and unpacked
// with dpkg -x into a temporary root.
class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holds_the_installed_layout();
    void bundles_no_libraries();
    void depends_on_debian_packages_data();
    void depends_on_debian_packages();
    void depends_on_the_package_of_each_linked_library();
    void packaged_program_shows_its_frame_and_icon();

private:
    QString unpacked(const QString &relative) const;

    IsolatedSettings _settings;
    QTemporaryDir _work;
    QString _deb;
    QString _root;
    QSet<QString> _depends;
};

QString TestPackage::unpacked(const QString &relative) const
{
    return QDir(_root).filePath(QStringLiteral("usr/") + relative);
}

// "libc6 (>= 2.34), libqt6core6 (>= 6.2.0), a | b" -> {libc6, libqt6core6, a, b}
static QSet<QString> package_names(const QString &depends)
{
    // Each side of an alternative becomes a name of its own, so the set cannot tell "a | b" from
    // "a, b". Trimming comes before section(): an item after a comma starts with a space, and its
    // first section would be empty.
    QSet<QString> names;
    static const QRegularExpression separator(QStringLiteral("[,|]"));
    for (const QString &item : depends.split(separator, Qt::SkipEmptyParts))
        names.insert(item.trimmed().section(QLatin1Char(' '), 0, 0));
    return names;
}

void TestPackage::initTestCase()
{
    QVERIFY(_work.isValid());
    const QString build = QStringLiteral(QUENDRIX_BUILD_DIR);
    const ToolResult cpack =
        run_tool(QStringLiteral(CPACK_COMMAND_PATH),
                 {"--config", build + "/CPackConfig.cmake", "-G", "DEB", "-B", _work.path()});
    QVERIFY2(cpack.ok(), qPrintable(cpack.description));

    // The count is checked before debs.first(), which needs a non-empty list. More than one
    // package fails here too.
    const QStringList debs = QDir(_work.path()).entryList({"*.deb"}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    _deb = QDir(_work.path()).filePath(debs.first());
    // A folder of its own beside the package, so that files_below(_root) does not meet the .deb or
    // CPack's working files.
    _root = _work.filePath(QStringLiteral("root"));
    const ToolResult extract = run_tool(QStringLiteral("dpkg-deb"), {"-x", _deb, _root});
    QVERIFY2(extract.ok(), qPrintable(extract.description));

    // Asked for a single field, dpkg-deb prints the bare value without "Depends:" in front, which
    // is what package_names() expects.
    const ToolResult depends = run_tool(QStringLiteral("dpkg-deb"), {"-f", _deb, "Depends"});
    QVERIFY2(depends.ok(), qPrintable(depends.description));
    _depends = package_names(QString::fromUtf8(depends.output));
}

void TestPackage::holds_the_installed_layout()
{
    QStringList expected;
    for (const InstalledFile &file : expected_installed_files())
        expected.append(QStringLiteral("usr/") + file.path);
    expected.sort();
    QCOMPARE(files_below(_root), expected);
    QVERIFY(QFileInfo(unpacked(PROGRAM)).isExecutable());
}

void TestPackage::bundles_no_libraries()
{
    const ToolResult contents = run_tool(QStringLiteral("dpkg-deb"), {"-c", _deb});
    QVERIFY2(contents.ok(), qPrintable(contents.description));
    // Matches "libx.so" at the end of a line and "libx.so.6", but not "x.sock"; /plugins/ catches
    // anything in a folder of that name. A listing line ends in the file's path, written
    // "./usr/...", which is what the exemption below compares.
    static const QRegularExpression library(QStringLiteral(R"(\.so(\.|$)|/plugins/)"));
    // The program's own windowed part is the one library it brings.
    for (const QString &line : QString::fromUtf8(contents.output).split(QLatin1Char('\n')))
        QVERIFY2(!library.match(line).hasMatch() || line.endsWith("./usr/" + WINDOW_LIBRARY),
                 qPrintable("bundled: " + line));
}

void TestPackage::depends_on_debian_packages_data()
{
    QTest::addColumn<QString>("package");
    // The xcb platform plugin is loaded at run time: no linker record names its package.
    for (const char *package :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "qt6-qpa-plugins", "libxcb1", "libc6"})
        QTest::newRow(package) << QString::fromLatin1(package);
}

void TestPackage::depends_on_debian_packages()
{
    QFETCH(QString, package);
    QVERIFY2(_depends.contains(package), qPrintable(package + " missing from Depends: " +
                                                    QStringList(_depends.values()).join(", ")));
}

void TestPackage::depends_on_the_package_of_each_linked_library()
{
    // objdump gives the libraries the program itself names, ldd the file each name resolves to on
    // this machine. ldd also lists the libraries of those libraries; starting from the NEEDED
    // entries leaves them out, so the package has to declare only what the program links directly.
    const QString program = unpacked(PROGRAM);
    const ToolResult headers = run_tool(QStringLiteral("objdump"), {"-p", program});
    QVERIFY2(headers.ok(), qPrintable(headers.description));
    const ToolResult ldd = run_tool(QStringLiteral("ldd"), {program});
    QVERIFY2(ldd.ok(), qPrintable(ldd.description));

    static const QRegularExpression needed(QStringLiteral(R"(^\s*NEEDED\s+(\S+))"),
                                           QRegularExpression::MultilineOption);
    auto libraries = needed.globalMatch(QString::fromUtf8(headers.output));
    // With no match at all the loop would check nothing and the test would pass.
    QVERIFY(libraries.hasNext());
    while (libraries.hasNext()) {
        // The name is escaped in both patterns because one such as "libstdc++.so.6" holds dots and
        // pluses, which a regular expression reads as operators.
        const QString soname = libraries.next().captured(1);
        // ldd: "libQt6Core.so.6 => /lib/x86_64-linux-gnu/libQt6Core.so.6 (0x...)"
        const QRegularExpression resolved(
            QStringLiteral(R"(^\s*%1 => (\S+))").arg(QRegularExpression::escape(soname)),
            QRegularExpression::MultilineOption);
        // The dynamic loader itself (needed where a library's thread-local variables are
        // reached through it) has no arrow: "/lib64/ld-linux-x86-64.so.2 (0x...)".
        const QRegularExpression loader(
            QStringLiteral(R"(^\s*(/\S*/%1) \()").arg(QRegularExpression::escape(soname)),
            QRegularExpression::MultilineOption);
        // captured(1) is empty when nothing matched, which sends the lookup on to the loader's
        // form.
        QString path = resolved.match(QString::fromUtf8(ldd.output)).captured(1);
        if (path.isEmpty())
            path = loader.match(QString::fromUtf8(ldd.output)).captured(1);
        QVERIFY2(!path.isEmpty(), qPrintable(soname + " not resolved:\n" + ldd.output));
        // dpkg knows a file under one spelling only, /lib or /usr/lib on a merged-/usr system.
        QStringList spellings = {path, QFileInfo(path).canonicalFilePath()};
        // Runs over a copy, since the body appends to spellings. "/lib/a/libc.so.6" gains
        // "/usr/lib/a/libc.so.6"; for a path under /usr, mid(4) drops "/usr" and keeps the slash
        // after it. Duplicates only cost another query.
        for (const QString &spelling : QStringList(spellings)) {
            if (spelling.startsWith(QLatin1String("/usr/")))
                spellings.append(spelling.mid(4));
            else
                spellings.append(QStringLiteral("/usr") + spelling);
        }
        QString package;
        for (const QString &spelling : spellings) {
            // dpkg-query fails for a path it has no record of, and the next spelling is tried. An
            // answer such as "libc6:amd64: /lib/..." is cut at the first colon, which leaves the
            // name without its architecture, as _depends holds it.
            const ToolResult owner = run_tool(QStringLiteral("dpkg-query"), {"-S", spelling});
            if (owner.ok()) {
                package = QString::fromUtf8(owner.output).section(QLatin1Char(':'), 0, 0);
                break;
            }
        }
        QVERIFY2(!package.isEmpty(), qPrintable("no Debian package owns " + path));
        QVERIFY2(_depends.contains(package),
                 qPrintable(soname + " comes from " + package + ", which Depends lacks"));
    }
}

void TestPackage::packaged_program_shows_its_frame_and_icon()
{
    InstalledProgram program(unpacked(PROGRAM));
    QVERIFY2(program.start(), qPrintable(program.error()));
    const QList<QImage> icons = program.window_icons();
    // icons.first() below needs a non-empty list.
    QVERIFY2(!icons.isEmpty(), "the frame has no window icon");
    const QImage expected =
        QImage(unpacked(QStringLiteral("share/icons/hicolor/16x16/apps/quendrix.png")))
            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icons.first(), expected);
    QCOMPARE(program.quit(), 0);
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
