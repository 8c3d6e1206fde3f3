#pragma once
// The message that ends a conversion in the window.

#include "engine/codec/LossReport.h"

#include <QString>

namespace karvo {

// "変換が完了しました", exactly, when nothing was lost; otherwise below it one line for each kind of
// loss, with the line of its first place: "3 文字を ? に置き換えました (最初は 12 行目)",
// "2 文字を似た文字に置き換えました (最初は 5 行目)" (best fit), "不正なバイト列 1 か所を置き換えました
// (最初は 7 行目)" (malformed input).
QString CompletionText(const LossReport& loss);

} // namespace karvo
