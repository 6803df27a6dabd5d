/*
 * Words a failed screen grab, whether it went through an X server, a compositor, the desktop
 * portal, KWin or a drawing context. The switch picks a sentence by cause and fills it from fields
 * that the causes share, so a field's meaning depends on the cause: number is an error code, a
 * colour depth, a time in seconds or a response code. Sentences that compare two sizes go through
 * one helper, and a failed screen copy goes through the overload for SystemError. A cause of None
 * gives an empty string.
 */
#include "messages.h"

#include "file_claim.h"
#include "screen_grabber.h"

namespace messages {

namespace {

QString picture_against_layout(const QString &text, const GrabFailure &failure)
{
    // text needs the places %1 to %4, as each arg call fills the lowest one left: the picture's
    // width and height, then the layout's. A 1920 × 1080 picture against a 3840 × 2160 layout puts
    // 1920 in %1 and 2160 in %4.
    return text.arg(failure.picture.width())
        .arg(failure.picture.height())
        .arg(failure.layout.width())
        .arg(failure.layout.height());
}

// The system's words for an error, or its number where it has none.
QString system_words(const GrabFailure &failure)
{
    // The braces fill SystemError by position, number first and text second, so a change to the
    // order of its fields must be matched here.
    return reason(SystemError{failure.number, failure.detail});
}

} // namespace

QString reason(const GrabFailure &failure)
{
    using Cause = GrabFailure::Cause;
    switch (failure.cause) {
    case Cause::NoMemory:
        return QStringLiteral("画像のメモリを確保できません");
    case Cause::NoGrabber:
        // An empty subject would leave empty brackets in the sentence, so a fixed word takes its
        // place.
        return QStringLiteral("この環境（%1）では画面をキャプチャできません")
            .arg(failure.subject.isEmpty() ? QStringLiteral("unknown") : failure.subject);
    case Cause::NoDisplayNamed:
        return QStringLiteral("X サーバーが指定されていません（DISPLAY が空です）");
    case Cause::DisplayUnreachable:
        return QStringLiteral("X サーバー %1 に接続できません").arg(failure.subject);
    case Cause::NoRootScreen:
        return QStringLiteral("X サーバーの画面が見つかりません");
    case Cause::ServerGaveNoImage:
        return QStringLiteral("X サーバーが画像を返しませんでした（エラー %1）")
            .arg(failure.number);
    case Cause::ServerImageShort:
        return QStringLiteral("X サーバーの画像が足りません");
    case Cause::UnsupportedDepth:
        return QStringLiteral("この画面の色深度（%1 ビット）には対応していません")
            .arg(failure.number);
    case Cause::CompositorCopyFailed:
        return QStringLiteral("コンポジターから画面の画像を取得できませんでした");
    case Cause::NoSessionBus:
        return QStringLiteral("D-Bus のセッションバスに接続できません");
    case Cause::NoPortal:
        return QStringLiteral("デスクトップのポータル（%1）がありません").arg(failure.subject);
    case Cause::PortalLacksScreenshot:
        return QStringLiteral("デスクトップのポータルにスクリーンショットの機能（%1）がありません")
            .arg(failure.subject);
    case Cause::PortalTimedOut:
        // number must be in seconds here, not milliseconds, as the sentence names the unit; the
        // same holds for KwinTimedOut.
        return QStringLiteral("デスクトップのポータルが %1 秒以内に応答しませんでした")
            .arg(failure.number);
    case Cause::PortalError:
        return QStringLiteral("デスクトップのポータルがエラーを返しました（%1）")
            .arg(failure.detail);
    case Cause::PortalRefused:
        return QStringLiteral("スクリーンショットが許可されませんでした");
    case Cause::PortalCancelled:
        return QStringLiteral("デスクトップのポータルがスクリーンショットを中止しました");
    case Cause::PortalResponse:
        return QStringLiteral("デスクトップのポータルが応答コード %1 を返しました")
            .arg(failure.number);
    case Cause::PortalGaveNoFile:
        return QStringLiteral("デスクトップのポータルが画像のファイルを返しませんでした");
    case Cause::PortalFileUnreadable:
        // One arg call for both, so a file name with %2 in it does not swallow the detail.
        return QStringLiteral("ポータルの画像 %1 を読めませんでした（%2）")
            .arg(failure.subject, failure.detail);
    case Cause::PortalPictureUnreadable:
        return QStringLiteral("ポータルの画像を読めませんでした");
    case Cause::PortalPictureTooSmall:
        return picture_against_layout(
            QStringLiteral("ポータルの画像（%1 × %2）が画面全体（%3 × %4）より小さく、"
                           "枠の中を切り出せません"),
            failure);
    case Cause::PortalPictureMisshapen:
        return picture_against_layout(
            QStringLiteral("ポータルの画像（%1 × %2）が画面全体（%3 × %4）と縦横比が合いません"),
            failure);
    case Cause::KwinNotAuthorized:
        // The interface name, the Exec= key and the folder are what the user has to type, so they
        // must stay exact when the sentence around them is reworded.
        return QStringLiteral("KWin がスクリーンショットを許可しませんでした。"
                              "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2 を含み、"
                              "Exec= がこのプログラムを指すデスクトップエントリーを "
                              "~/.local/share/applications にインストールしてください");
    case Cause::KwinTimedOut:
        return QStringLiteral("KWin が %1 秒以内にスクリーンショットを返しませんでした")
            .arg(failure.number);
    case Cause::KwinError:
        return QStringLiteral("KWin がエラーを返しました（%1）").arg(failure.detail);
    case Cause::KwinPictureUnreadable:
        return QStringLiteral("KWin の画像を読めませんでした（%1）").arg(failure.detail);
    case Cause::KwinPictureMisshapen:
        // Here layout is the range asked of KWin, not the whole screen as in the portal's two
        // cases.
        return picture_against_layout(
            QStringLiteral("KWin の画像（%1 × %2）が求めた範囲（%3 × %4）と合いません"), failure);
    case Cause::EmptyBox:
        return QStringLiteral("コピーする範囲が空です");
    case Cause::NoMemoryForCopy:
        // picture holds the size wanted for the copy, though no memory for it could be had.
        return QStringLiteral("画面のコピー（%1 × %2）のメモリを確保できません")
            .arg(failure.picture.width())
            .arg(failure.picture.height());
    case Cause::NoScreenContext:
        return QStringLiteral("画面の描画コンテキストを取得できません");
    case Cause::NoCopyContext:
        return QStringLiteral("画面のコピー用の描画コンテキストを作成できません");
    case Cause::ScreenCopyFailed:
        // A detail is shown as it is; with none, a number of 5 gives "Windows のエラー 5" in the
        // brackets.
        return QStringLiteral("画面をコピーできませんでした（%1）").arg(system_words(failure));
    case Cause::None:
        break;
    }
    return QString();
}

} // namespace messages
