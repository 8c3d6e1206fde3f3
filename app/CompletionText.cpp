/*
 * Builds the closing message from the loss counters: a fixed first line, then one appended line
 * for each counter that isn't zero.
 */
#include "app/CompletionText.h"

namespace karvo {

namespace {

QString LossLine(const QString& what, std::uint64_t firstLine)
{
    if (firstLine == 0)
        return what + QStringLiteral("ました");
    // arg applies to the literal alone, before the concatenation, so `what`, whose count is
    // already filled in, isn't searched for markers.
    return what + QStringLiteral("ました (最初は %1 行目)").arg(firstLine);
}

} // namespace

QString CompletionText(const LossReport& loss)
{
    QString text = QStringLiteral("変換が完了しました");
    if (loss.unmappable != 0)
        text += u'\n' + LossLine(QStringLiteral("%1 文字を ? に置き換え").arg(loss.unmappable),
                                 loss.FirstLine(LossKind::Unmappable));
    if (loss.bestFit != 0)
        text += u'\n' + LossLine(QStringLiteral("%1 文字を似た文字に置き換え").arg(loss.bestFit),
                                 loss.FirstLine(LossKind::BestFit));
    if (loss.malformed != 0)
        text += u'\n' + LossLine(QStringLiteral("不正なバイト列 %1 か所を置き換え").arg(loss.malformed),
                                 loss.FirstLine(LossKind::Malformed));
    return text;
}

} // namespace karvo
