#pragma once
// The message that ends a conversion in the window.

#include "engine/codec/LossReport.h"

#include <QString>

namespace karvo {

// "変換が完了しました", exactly, when nothing was lost; otherwise below it one line for each kind of
// loss, its count with the digits grouped, the share of the text it is (when the text was
// counted) and the line of its first place: "12,345 文字 (全体の 4.2%) を ? に置き換えました (最初は
// 12 行目)", "2 文字 (全体の 0.1% 未満) を似た文字に置き換えました (最初は 5 行目)" (best fit),
// "不正なバイト列 1 か所を置き換えました (最初は 7 行目)" (malformed input, the text not counted).
QString CompletionText(const LossReport& loss);

} // namespace karvo
