// The words for each cause that the lower layers report, exactly as the user reads them after
// "保存できませんでした: ": a changed text here is a changed program.
#include <QDir>
#include <QTest>

#include "capture_file.h"
#include "file_claim.h"
#include "messages.h"
#include "output_folder.h"
#include "png_writer.h"
#include "screen_grabber.h"

namespace {

using Grab = GrabFailure::Cause;
using Save = SaveFailure::Cause;

// Both constants are used while the table is built. FILE_PATH is made from FOLDER, so FOLDER has
// to stay above it: constants in one source file are initialised from top to bottom.
const QString FOLDER = QStringLiteral("/home/user/Pictures/Screenshots");
const QString FILE_PATH = FOLDER + QStringLiteral("/20240305_070809.png");

// Expected texts pass their paths through this because the separators in the messages depend on
// the system: backslashes on Windows, the path unchanged elsewhere.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Fills in the cause and path only; rows that need more, such as detail, free_kib, png or system,
// set it on the result. The path defaults to the folder, and the causes about one file name pass
// FILE_PATH instead.
SaveFailure save_failure(Save cause, const QString &path = FOLDER)
{
    SaveFailure failure;
    failure.cause = cause;
    failure.path = path;
    return failure;
}

} // namespace

// Qt Test pairs words() with words_data() by the "_data" ending, so the two have to be renamed
// together. outcomes() has no table and runs once.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void outcomes();
};

void TestMessages::words_data()
{
    // The column names and types have to match the QFETCH lines in words(), and the columns have
    // to exist before the first row is added.
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("expected");

    // The message is made here, while the table is filled, and the row stores only finished text.
    // The values are streamed in column order: words first, then expected.
    const auto grab = [](const char *name, const GrabFailure &failure, const QString &expected) {
        QTest::newRow(name) << messages::reason(failure) << expected;
    };
    grab("no memory", {Grab::NoMemory}, "画像のメモリを確保できません");
    grab("no grabber", {Grab::NoGrabber, "offscreen"},
         "この環境（offscreen）では画面をキャプチャできません");
    // With no platform name to show, the parentheses hold "unknown" instead of staying empty.
    grab("no grabber, no platform name", {Grab::NoGrabber},
         "この環境（unknown）では画面をキャプチャできません");
    grab("DISPLAY empty", {Grab::NoDisplayNamed},
         "X サーバーが指定されていません（DISPLAY が空です）");
    grab("display unreachable", {Grab::DisplayUnreachable, ":4711"},
         "X サーバー :4711 に接続できません");
    grab("no root screen", {Grab::NoRootScreen}, "X サーバーの画面が見つかりません");
    // What number means depends on the cause: an X error code here, bits of colour depth, seconds
    // waited or a portal's response code in the rows below.
    grab("X error", {.cause = Grab::ServerGaveNoImage, .number = 8},
         "X サーバーが画像を返しませんでした（エラー 8）");
    grab("short image", {Grab::ServerImageShort}, "X サーバーの画像が足りません");
    grab("depth", {.cause = Grab::UnsupportedDepth, .number = 16},
         "この画面の色深度（16 ビット）には対応していません");
    grab("compositor", {Grab::CompositorCopyFailed},
         "コンポジターから画面の画像を取得できませんでした");
    grab("no session bus", {Grab::NoSessionBus}, "D-Bus のセッションバスに接続できません");
    grab("no portal", {Grab::NoPortal, "org.freedesktop.portal.Desktop"},
         "デスクトップのポータル（org.freedesktop.portal.Desktop）がありません");
    grab("no screenshot interface",
         {Grab::PortalLacksScreenshot, "org.freedesktop.portal.Screenshot"},
         "デスクトップのポータルにスクリーンショットの機能（org.freedesktop.portal.Screenshot）"
         "がありません");
    grab("portal timed out", {.cause = Grab::PortalTimedOut, .number = 5},
         "デスクトップのポータルが 5 秒以内に応答しませんでした");
    grab("portal error", {.cause = Grab::PortalError, .detail = "Access denied"},
         "デスクトップのポータルがエラーを返しました（Access denied）");
    grab("refused", {Grab::PortalRefused}, "スクリーンショットが許可されませんでした");
    grab("cancelled", {Grab::PortalCancelled},
         "デスクトップのポータルがスクリーンショットを中止しました");
    grab("other response", {.cause = Grab::PortalResponse, .number = 3},
         "デスクトップのポータルが応答コード 3 を返しました");
    grab("no file", {Grab::PortalGaveNoFile},
         "デスクトップのポータルが画像のファイルを返しませんでした");
    // The first string, the file's path, goes into the sentence, and the second, the reason, into
    // the parentheses. Swapping them would still compile.
    grab("file unreadable", {Grab::PortalFileUnreadable, "/tmp/out.png", "Unknown error"},
         "ポータルの画像 /tmp/out.png を読めませんでした（Unknown error）");
    grab("picture unreadable", {Grab::PortalPictureUnreadable}, "ポータルの画像を読めませんでした");
    // The picture's size is printed first and the whole screen's second, each as width × height.
    grab("picture too small",
         {.cause = Grab::PortalPictureTooSmall,
          .picture = QSize(100, 60),
          .layout = QSize(1600, 900)},
         "ポータルの画像（100 × 60）が画面全体（1600 × 900）より小さく、枠の中を切り出せません");
    // This picture is not too small: it has the layout's height and is 20 pixels wider. Only the
    // proportions are off, 660:360 against 640:360, so the words speak of the aspect ratio.
    grab("picture misshapen",
         {.cause = Grab::PortalPictureMisshapen,
          .picture = QSize(660, 360),
          .layout = QSize(640, 360)},
         "ポータルの画像（660 × 360）が画面全体（640 × 360）と縦横比が合いません");
    // The literals are joined with nothing between them, so the space before "~/.local" has to
    // stay inside the third one.
    grab("KWin refused", {Grab::KwinNotAuthorized},
         "KWin がスクリーンショットを許可しませんでした。"
         "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 を含み、"
         "Exec= がこのプログラムを指すデスクトップエントリーを "
         "~/.local/share/applications にインストールしてください");
    grab("KWin timed out", {.cause = Grab::KwinTimedOut, .number = 5},
         "KWin が 5 秒以内にスクリーンショットを返しませんでした");
    grab("KWin error", {.cause = Grab::KwinError, .detail = "Invalid area requested"},
         "KWin がエラーを返しました（Invalid area requested）");
    grab("KWin picture unreadable", {.cause = Grab::KwinPictureUnreadable, .detail = "type png"},
         "KWin の画像を読めませんでした（type png）");
    // 640 is twice 320, but 360 is only 1.8 times 200, so no single scale turns the requested area
    // into this picture.
    grab("KWin picture misshapen",
         {.cause = Grab::KwinPictureMisshapen,
          .picture = QSize(640, 360),
          .layout = QSize(320, 200)},
         "KWin の画像（640 × 360）が求めた範囲（320 × 200）と合いません");
    // Windows: once English, now in the same words as the rest.
    grab("empty box", {Grab::EmptyBox}, "コピーする範囲が空です");
    grab("no memory for the copy", {.cause = Grab::NoMemoryForCopy, .picture = QSize(3840, 2160)},
         "画面のコピー（3840 × 2160）のメモリを確保できません");
    grab("no screen context", {Grab::NoScreenContext}, "画面の描画コンテキストを取得できません");
    grab("no copy context", {Grab::NoCopyContext},
         "画面のコピー用の描画コンテキストを作成できません");
    // When the system supplied words, they alone are shown: the number 5 is set too but does not
    // appear in the text.
    grab("copy failed, the system's words",
         {.cause = Grab::ScreenCopyFailed, .detail = "アクセスが拒否されました。", .number = 5},
         "画面をコピーできませんでした（アクセスが拒否されました。）");
    // Without words from the system, the number takes their place, so the user still has something
    // to look up.
    grab("copy failed, a bare code", {.cause = Grab::ScreenCopyFailed, .number = 1453},
         "画面をコピーできませんでした（Windows のエラー 1453）");

    using Folder = FolderFailure::Cause;
    using Reason = FolderFailure::Reason;
    const auto folder = [](const char *name, const FolderFailure &failure,
                           const QString &expected) {
        QTest::newRow(name) << messages::reason(failure) << expected;
    };
    folder("folder is a file", {Folder::IsFile, FOLDER},
           "保存先がフォルダではなくファイルです: " + native(FOLDER));
    folder("file in the path", {Folder::FileInPath, "/home/user/Pictures"},
           "フォルダの途中にファイルがあります: " + native("/home/user/Pictures"));
    // The folder is already in place after the colon, and arg() fills %1 with each row's reason.
    // FOLDER itself must hold no "%1", or arg() would replace that as well.
    const QString not_created = QStringLiteral("フォルダを作成できません（%1）: ") + native(FOLDER);
    folder("no permission", {Folder::NotCreated, FOLDER, Reason::NoPermission},
           not_created.arg("書き込む権限がありません"));
    folder("read-only", {Folder::NotCreated, FOLDER, Reason::ReadOnly},
           not_created.arg("読み取り専用のドライブです"));
    folder("name too long", {Folder::NotCreated, FOLDER, Reason::NameTooLong},
           not_created.arg("名前が長すぎます"));
    folder("disk full", {Folder::NotCreated, FOLDER, Reason::DiskFull},
           not_created.arg("ディスクの空き容量が足りません"));
    // For Reason::System the text that came with the failure is shown as it is, untranslated.
    folder("the system's words", {Folder::NotCreated, FOLDER, Reason::System, "Input/output error"},
           not_created.arg("Input/output error"));
    folder("no cause known", {Folder::NotCreated, FOLDER}, not_created.arg("原因不明"));

    const auto save = [](const char *name, const SaveFailure &failure, const QString &expected) {
        QTest::newRow(name) << messages::reason(failure) << expected;
    };
    // A save that fails because of its folder carries a whole FolderFailure inside, and the words
    // are those of the "folder is a file" row, with no prefix added.
    SaveFailure no_folder = save_failure(Save::Folder);
    no_folder.folder = {Folder::IsFile, FOLDER};
    save("folder of an exact file", no_folder,
         "保存先がフォルダではなくファイルです: " + native(FOLDER));
    save("folder missing", save_failure(Save::FolderMissing),
         "保存先のフォルダがありません: " + native(FOLDER));
    save("read-only drive", save_failure(Save::ReadOnlyDrive),
         "読み取り専用のドライブには保存できません: " + native(FOLDER));
    save("no permission", save_failure(Save::NoPermission),
         "このフォルダに書き込む権限がありません: " + native(FOLDER));
    save("disk full", save_failure(Save::DiskFull),
         "ディスクの空き容量が足りません: " + native(FOLDER));
    SaveFailure unwritable = save_failure(Save::FolderUnwritable);
    unwritable.detail = QStringLiteral("Too many open files");
    save("folder unwritable", unwritable,
         "フォルダに書き込めません（Too many open files）: " + native(FOLDER));
    // The free space is given in KiB and printed as a whole number with the unit KB.
    SaveFailure full = save_failure(Save::DiskFullWhileWriting);
    full.free_kib = 12;
    save("disk full while writing", full,
         "ディスクの空き容量が足りません（残り 12 KB）: " + native(FOLDER));
    // A failed write takes the text in its parentheses from the nested PNG failure; for Device
    // that is the system's own text.
    SaveFailure write = save_failure(Save::WriteFailed);
    write.png = {PngFailure::Cause::Device, QStringLiteral("Input/output error")};
    save("write failed", write,
         "ファイルを書き込めません（Input/output error）: " + native(FOLDER));
    // Assigning the whole png member also drops the previous row's device text, so the reused
    // failure carries nothing over.
    write.png = {PngFailure::Cause::NoMemoryToCompress};
    save("compression without memory", write,
         "ファイルを書き込めません（圧縮用のメモリを確保できません）: " + native(FOLDER));
    // The system's error is a code and a text. As the text is present, code 1 is not shown.
    SaveFailure claim = save_failure(Save::ClaimFailed, FILE_PATH);
    claim.system = {1, QStringLiteral("Operation not permitted")};
    save("claim refused", claim,
         "ファイル名を確定できません（Operation not permitted）: " + native(FILE_PATH));
    // The same failure with an empty text: now the code is printed, as in the bare code row for
    // the screen copy.
    claim.system = {87, QString()};
    save("claim refused without the system's words", claim,
         "ファイル名を確定できません（Windows のエラー 87）: " + native(FILE_PATH));
    save("name taken", save_failure(Save::NameTaken, FILE_PATH),
         "同じ名前のファイルがあります: " + native(FILE_PATH));
    // No single file is at fault here, so the folder is named, unlike the row above, which names
    // the file.
    save("no free name", save_failure(Save::NoFreeName),
         "空いているファイル名がありません: " + native(FOLDER));

    using Png = PngFailure::Cause;
    const auto png = [](const char *name, const PngFailure &failure, const QString &expected) {
        QTest::newRow(name) << messages::reason(failure) << expected;
    };
    png("empty image", {Png::EmptyImage}, "画像が空です");
    png("no memory to convert", {Png::NoMemoryToConvert}, "画像を変換するメモリがありません");
    png("compression not started", {Png::CompressionNotStarted}, "圧縮を始められません");
    png("compression failed", {Png::CompressionFailed}, "圧縮に失敗しました");
    // Device adds no words of its own: the text comes out unchanged, ready to stand in the
    // parentheses of a failed write.
    png("device", {Png::Device, "Broken pipe"}, "Broken pipe");
}

// Runs once for each row. A mismatch ends only that row, and the remaining rows are still
// compared.
void TestMessages::words()
{
    QFETCH(QString, words);
    QFETCH(QString, expected);
    QCOMPARE(words, expected);
}

void TestMessages::outcomes()
{
    QCOMPARE(messages::saved("20240305_070809_001.png"),
             QStringLiteral("保存しました: 20240305_070809_001.png"));
    QCOMPARE(messages::not_saved("x"), QStringLiteral("保存できませんでした: x"));
    QCOMPARE(messages::not_copied("x"), QStringLiteral("コピーできませんでした: x"));
    // The size is printed as given, not multiplied by the scale, and a whole scale has no
    // decimals: 2.0 becomes 2.
    QCOMPARE(messages::device_size_note(QSize(800, 300), 2.0),
             QStringLiteral("（画面の倍率 2 のため実寸 800 × 300）"));
    // The scale is shortened for the reader: 1.5025 is shown as 1.5, while the size stays exact.
    QCOMPARE(messages::device_size_note(QSize(601, 225), 1.5025),
             QStringLiteral("（画面の倍率 1.5 のため実寸 601 × 225）"));
    // At scale 1 there is nothing to explain, so the note is empty and can be appended without a
    // check.
    QCOMPARE(messages::device_size_note(QSize(400, 150), 1.0), QString());
    QCOMPARE(messages::position_unknown("wayland"),
             QStringLiteral("この環境（wayland）では枠の画面上の位置が分からないため、"
                            "キャプチャできません"));
}

// The tests only build and compare strings, so no application object is created. A test that needs
// one would have to change this macro.
QTEST_APPLESS_MAIN(TestMessages)
#include "tst_messages.moc"
