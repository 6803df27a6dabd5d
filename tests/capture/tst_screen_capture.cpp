// The capture without any window, on a grabber under the test's control: what it saves or
// copies, and the words it ends with.
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <new>
#include <stdexcept>

#include "screen_capture.h"
#include "support/fake_grabber.h"
#include "support/patterns.h"

namespace {

using Kind = CaptureDestination::Kind;

// The expected texts repeat these numbers by hand: "10,20,64,48" in the saved file, 128 × 96 at
// scale 2 and 96 × 72 at 1.5. A change here must be carried into them.
const QRect BOX(10, 20, 64, 48);
const QDateTime TIME(QDate(2024, 3, 5), QTime(7, 8, 9));
// TIME written as year, month, day, then hour, minute, second, each padded with zeros: 7:08:09
// becomes 070809. The two constants must change together.
const QString STAMP = QStringLiteral("20240305_070809");
const QString SAVED = QStringLiteral("保存しました: ");
const QString NOT_SAVED = QStringLiteral("保存できませんでした: ");

// What the fake grabber answers.
enum class Grab {
    Exact,       // the box's size at scale 1
    Double,      // a scaled output at 2: twice the box in each direction
    OneAndAHalf, // a scaled output at 1.5
    Null,        // no picture and no reason
    WrongSize,   // a pixel short
    ScaleUntold, // twice the box, but scale 1
    Reason,      // no picture, with the grabber's reason
    OutOfMemory, // throws std::bad_alloc
    Exception,   // throws another exception
};

// The picture's size follows from the box that is asked for, and grab is captured by value, so the
// returned function stays usable after this call. destinations() also calls it directly to get the
// picture it expects.
FakeGrabber::Answer answer(Grab grab)
{
    return [grab](const QRect &box) -> GrabResult {
        switch (grab) {
        case Grab::Exact:
            return {pattern_image(box.size())};
        case Grab::Double:
            return {pattern_image(box.size() * 2), {}, 2.0};
        case Grab::OneAndAHalf:
            // 64 × 1.5 = 96 and 48 × 1.5 = 72, both whole, so no rounding enters the expected
            // size.
            return {pattern_image(box.size() * 1.5), {}, 1.5};
        case Grab::Null:
            return {};
        case Grab::WrongSize:
            // 63 × 48 for BOX: the height fits, so only a check of the width can notice it.
            return {pattern_image(box.size() - QSize(1, 0))};
        case Grab::ScaleUntold:
            return {pattern_image(box.size() * 2)};
        case Grab::Reason:
            return {QImage(),
                    {.cause = GrabFailure::Cause::PortalError,
                     .detail = QStringLiteral("テスト用の失敗")}};
        case Grab::OutOfMemory:
            throw std::bad_alloc();
        case Grab::Exception:
            throw std::runtime_error("broken pipe");
        }
        return {};
    };
}

// Hidden entries count too, so a leftover with a dot name would show up. A folder that doesn't
// exist also gives an empty list, so an empty result alone doesn't prove that the folder is there.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// QTest runs the private slots; one ending in _data fills the table of rows for the slot it is
// named after. The tests make their own folders and grabbers, but the clipboard is shared by all
// rows.
class TestScreenCapture : public QObject
{
    Q_OBJECT

private slots:
    void into_folder_data();
    void into_folder();
    void destinations_data();
    void destinations();
    void folder_failure();
};

void TestScreenCapture::into_folder_data()
{
    QTest::addColumn<Grab>("grab");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("saved"); // empty where nothing may be written
    QTest::newRow("picture of the box") << Grab::Exact << SAVED + STAMP + ".png" << BOX.size();
    QTest::newRow("scaled output, twice the box")
        << Grab::Double << SAVED + STAMP + ".png（画面の倍率 2 のため実寸 128 × 96）"
        << QSize(128, 96);
    QTest::newRow("scaled output at 1.5")
        << Grab::OneAndAHalf << SAVED + STAMP + ".png（画面の倍率 1.5 のため実寸 96 × 72）"
        << QSize(96, 72);
    QTest::newRow("null picture") << Grab::Null << NOT_SAVED + "画面の画像を取得できませんでした"
                                  << QSize();
    QTest::newRow("wrong size") << Grab::WrongSize << NOT_SAVED + "画面の画像を取得できませんでした"
                                << QSize();
    QTest::newRow("twice the box at scale 1")
        << Grab::ScaleUntold << NOT_SAVED + "画面の画像を取得できませんでした" << QSize();
    QTest::newRow("grabber's reason")
        << Grab::Reason
        << NOT_SAVED + "デスクトップのポータルがエラーを返しました（テスト用の失敗）" << QSize();
    QTest::newRow("out of memory")
        << Grab::OutOfMemory << NOT_SAVED + "メモリが足りません" << QSize();
    // An exception other than bad_alloc is expected to end in its own what() text, while bad_alloc
    // gets fixed words.
    QTest::newRow("other exception") << Grab::Exception << NOT_SAVED + "broken pipe" << QSize();
}

void TestScreenCapture::into_folder()
{
    QFETCH(Grab, grab);
    QFETCH(QString, message);
    QFETCH(QSize, saved);
    QTemporaryDir dir;
    // Three levels, none of which exists yet, so the capture has to make the whole path.
    const QString folder = dir.filePath(QStringLiteral("not/yet/there"));
    FakeGrabber grabber(answer(grab));
    // The name's time is taken once the folder exists.
    bool folder_there_at_the_time = false;
    // Starting from false, the flag also catches a clock that is never asked. The captured locals
    // outlive the capture, which ends before they do.
    const auto clock = [&] {
        folder_there_at_the_time = QFileInfo(folder).isDir();
        return TIME;
    };

    const CaptureOutcome outcome = capture_screen(grabber, BOX, {Kind::Folder, folder}, clock);
    QCOMPARE(outcome.message, message);
    // A default QSize is -1 × -1 and so counts as empty: rows without a saved size are the ones
    // that must report an error.
    QCOMPARE(outcome.error, saved.isEmpty());
    // Exactly one grab, with the box passed on unchanged, whatever the scale and even when the
    // grab fails.
    QCOMPARE(grabber.boxes, QList<QRect>{BOX});
    // Checked before the failure rows return: for them, too, the folder is made and the time
    // asked.
    QVERIFY(folder_there_at_the_time);
    if (saved.isEmpty()) {
        QCOMPARE(outcome.file, QString());
        // The folder made for the capture stays behind after a failure, but with nothing in it,
        // not even a hidden partial file.
        QCOMPARE(entries(folder), QStringList());
        return;
    }
    QCOMPARE(outcome.file, QDir(folder).filePath(STAMP + ".png"));
    QCOMPARE(entries(folder), QStringList{STAMP + ".png"});
    const QImage file(outcome.file);
    QCOMPARE(file.size(), saved);
    // The region is kept in the box's own units: the 128 × 96 file of the scaled row still says
    // 64,48.
    QCOMPARE(file.text(QStringLiteral("Capture Region")), QStringLiteral("10,20,64,48"));
}

void TestScreenCapture::destinations_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("path"); // relative to a fresh temporary folder
    QTest::addColumn<Grab>("grab");
    QTest::addColumn<QString>("message");
    QTest::newRow("exact file, folders made")
        << Kind::File << "a/b/given.png" << Grab::Exact << SAVED + "given.png";
    QTest::newRow("exact file that exists")
        << Kind::File << "taken.png" << Grab::Exact
        << NOT_SAVED + "同じ名前のファイルがあります: " + "TEMP/taken.png";
    QTest::newRow("clipboard") << Kind::Clipboard << "" << Grab::Exact
                               << "クリップボードにコピーしました";
    QTest::newRow("clipboard, scaled")
        << Kind::Clipboard << "" << Grab::Double
        << "クリップボードにコピーしました（画面の倍率 2 のため実寸 128 × 96）";
    QTest::newRow("clipboard, null picture")
        << Kind::Clipboard << "" << Grab::Null
        << "コピーできませんでした: 画面の画像を取得できませんでした";
}

void TestScreenCapture::destinations()
{
    QFETCH(Kind, kind);
    QFETCH(QString, path);
    QFETCH(Grab, grab);
    QFETCH(QString, message);
    QTemporaryDir dir;
    // The temporary folder's path is known only now, so the table holds TEMP/ in its place. Rows
    // without it are left as they are.
    message.replace(QStringLiteral("TEMP/"), QDir::toNativeSeparators(dir.path() + "/"));
    // An empty path must stay empty; joined to the folder it would name the folder itself.
    const QString target = path.isEmpty() ? QString() : dir.filePath(path);
    if (path == QLatin1String("taken.png")) {
        // The file is closed at the end of this block, so it is on disk before the capture looks
        // for it.
        QFile taken(target);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        taken.write("somebody else's");
    }
    // A picture left by an earlier row would make the null picture row fail, and could let a copy
    // that did nothing pass.
    QGuiApplication::clipboard()->clear();
    FakeGrabber grabber(answer(grab));

    const CaptureOutcome outcome = capture_screen(grabber, BOX, {kind, target});
    QCOMPARE(outcome.message, message);
    // Both failure wordings, for saving and for copying, contain this ending and the success
    // wordings don't, so the table needs no column for it.
    const bool ok = !message.contains(QStringLiteral("できませんでした"));
    QCOMPARE(outcome.error, !ok);
    // The same answer for the same box, at full size: 128 × 96 for the scaled row, so a copy
    // shrunk back to the box would not match.
    const QImage expected = answer(grab)(BOX).image;
    if (kind == Kind::Clipboard) {
        QCOMPARE(outcome.file, QString());
        const QImage copied = QGuiApplication::clipboard()->image();
        QCOMPARE(copied.isNull(), !ok);
        // QImage compares formats as well as pixels, and the clipboard or a PNG may give back a
        // different format, hence the conversion here and for the file below.
        if (ok)
            QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), expected);
        return;
    }
    if (!ok) {
        QCOMPARE(outcome.file, QString());
        // The file that stood in the way is still the only entry: no second name was tried.
        QCOMPARE(entries(dir.path()), QStringList{path});
        return;
    }
    QCOMPARE(outcome.file, target);
    QCOMPARE(QImage(target).convertToFormat(QImage::Format_RGB32), expected);
}

void TestScreenCapture::folder_failure()
{
    // A file stands where the folder should be: nothing is grabbed, nothing written.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("captures"));
    {
        // Opening for writing is enough to create the file, empty, and the block's end closes it.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FakeGrabber grabber(answer(Grab::Exact));
    int clock_asked = 0;
    const auto clock = [&] {
        ++clock_asked;
        return TIME;
    };
    // The folder asked for is captures/sub, yet the message must name captures, the part of the
    // path that is really a file.
    const CaptureOutcome outcome =
        capture_screen(grabber, BOX, {Kind::Folder, QDir(blocker).filePath("sub")}, clock);
    QVERIFY(outcome.error);
    QCOMPARE(outcome.message, NOT_SAVED + "フォルダの途中にファイルがあります: " +
                                  QDir::toNativeSeparators(blocker));
    QCOMPARE(grabber.boxes, QList<QRect>());
    // No time is asked for either, since the folder never came to exist.
    QCOMPARE(clock_asked, 0);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("captures")});
}

int main(int argc, char *argv[])
{
    // The clipboard belongs to QGuiApplication, so the application object must exist before the
    // tests run and outlive them.
    QGuiApplication app(argc, argv);
    TestScreenCapture test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screen_capture.moc"
