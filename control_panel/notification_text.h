#pragma once

#include <QFontMetrics>
#include <QString>

// The message as it fits into width pixels of metrics' font. A message that fits stays whole.
// Otherwise the last path in it (from a "/", "\\", "\\\\" or drive letter that starts a word up
// to the end) is shortened in its middle, so that the file or folder name at its end and
// everything before the path, where the cause is, stay readable; the name itself is shortened in
// its middle only when it alone is too long. A message without a path, or one whose text before
// the path does not fit, keeps its start: what failed and why.
QString fit_message(const QString &text, const QFontMetrics &metrics, int width);
