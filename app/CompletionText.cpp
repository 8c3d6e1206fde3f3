#include "app/CompletionText.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <climits>

namespace karvo {

namespace {

struct Words {
    Q_DECLARE_TR_FUNCTIONS(karvo::CompletionText)
};

// A count with its digits grouped as the user's language groups them ("198,002,620").
QString Count(std::uint64_t n)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<qulonglong>(n));
}

// What chooses a line's plural form: the count, as far as an int goes.
int PluralOf(std::uint64_t n)
{
    return static_cast<int>(std::min<std::uint64_t>(n, INT_MAX));
}

// " (全体の 12.5%) ": how much of the text `n` is; nothing when the text was not counted.
QString Share(std::uint64_t n, std::uint64_t units)
{
    if (units == 0)
        return {};
    const double percent = std::min(100.0, 100.0 * static_cast<double>(n) / static_cast<double>(units));
    const QString amount =
        percent < 0.1 ? Words::tr("0.1% 未満") : QLocale().toString(percent, 'f', 1) + QStringLiteral("%");
    //: Stands after a count of characters; %1: "4.2%" or "less than 0.1%"
    return Words::tr(" (全体の %1) ").arg(amount);
}

// One line for one kind of loss: `plain` without the line of its first place, `atLine` with it
// as %3; %1 is the count, %2 the share.
QString LossLine(const QString& plain, const QString& atLine, std::uint64_t n, std::uint64_t units,
                 std::uint64_t firstLine)
{
    if (firstLine == 0)
        return plain.arg(Count(n), Share(n, units));
    return atLine.arg(Count(n), Share(n, units), QString::number(firstLine));
}

} // namespace

QString CompletionText(const LossReport& loss)
{
    QString text = Words::tr("変換が完了しました");
    if (const std::uint64_t n = loss.unmappable; n != 0) {
        //: %1: how many characters; %2: their share of the text (" (4.2% of the text)") or nothing
        const QString plain = Words::tr("%1 文字%2を ? に置き換えました", nullptr, PluralOf(n));
        //: As the line without; %3: the line of the first such character
        const QString atLine = Words::tr("%1 文字%2を ? に置き換えました (最初は %3 行目)", nullptr, PluralOf(n));
        text += u'\n' + LossLine(plain, atLine, n, loss.units, loss.FirstLine(LossKind::Unmappable));
    }
    if (const std::uint64_t n = loss.bestFit; n != 0) {
        //: %1: how many characters; %2: their share of the text (" (4.2% of the text)") or nothing
        const QString plain = Words::tr("%1 文字%2を似た文字に置き換えました", nullptr, PluralOf(n));
        //: As the line without; %3: the line of the first such character
        const QString atLine = Words::tr("%1 文字%2を似た文字に置き換えました (最初は %3 行目)", nullptr, PluralOf(n));
        text += u'\n' + LossLine(plain, atLine, n, loss.units, loss.FirstLine(LossKind::BestFit));
    }
    if (const std::uint64_t n = loss.malformed; n != 0) {
        //: %1: how many malformed byte sequences; %2: their share of the text (" (4.2% of the text)") or nothing
        const QString plain = Words::tr("不正なバイト列 %1 か所%2を置き換えました", nullptr, PluralOf(n));
        //: As the line without; %3: the line of the first such sequence
        const QString atLine =
            Words::tr("不正なバイト列 %1 か所%2を置き換えました (最初は %3 行目)", nullptr, PluralOf(n));
        text += u'\n' + LossLine(plain, atLine, n, loss.units, loss.FirstLine(LossKind::Malformed));
    }
    return text;
}

} // namespace karvo
