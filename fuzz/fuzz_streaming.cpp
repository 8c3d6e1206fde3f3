// The streaming conversions: an input cut into pieces anywhere gives the same bytes as the whole
// input in one piece, for every pair of code pages with every choice of line ends and mark, and
// for the dictionary conversion with and without merging; and the dictionary's lines collected for
// sorting are the lines it writes.

#include "engine/codec/CodePages.h"
#include "engine/convert/CodeConversion.h"
#include "engine/dictionary/LineStore.h"
#include "engine/dictionary/TabConversion.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using karvo::CodePage;

const std::vector<CodePage> kCodePages = karvo::AllCodePages();

// Up to three cut points from the input's first bytes (which are converted like the rest), in order.
std::vector<std::size_t> CutPoints(std::string_view bytes)
{
    std::vector<std::size_t> cuts;
    for (std::size_t i = 0; i + 1 < std::min<std::size_t>(bytes.size(), 7); i += 2)
        cuts.push_back(karvo::fuzz::CutPoint(bytes.substr(i)) % (bytes.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

template <typename Feed>
void InPieces(std::string_view bytes, const std::vector<std::size_t>& cuts, Feed feed)
{
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        feed(bytes.substr(from, cut - from), false);
        from = cut;
    }
    feed(bytes.substr(from), true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty())
        return 0;
    const auto choice = static_cast<unsigned char>(bytes[0]);
    const std::vector<std::size_t> cuts = CutPoints(bytes);

    const CodePage source = kCodePages[choice % kCodePages.size()];
    const CodePage target = kCodePages[choice / kCodePages.size() % kCodePages.size()];
    const auto optionsChoice = static_cast<unsigned char>(bytes[bytes.size() / 2]);
    const CodeOptions options {static_cast<LineEnds>(optionsChoice % 3), (optionsChoice & 4) == 0};
    std::string whole;
    CodeStreamConverter(source, target, options).Convert(bytes, true, whole);
    std::string pieces;
    CodeStreamConverter converter(source, target, options);
    InPieces(bytes, cuts, [&](std::string_view piece, bool last) { converter.Convert(piece, last, pieces); });
    fuzz::Require(pieces == whole);

    for (const bool merge : {false, true}) {
        std::string tabWhole;
        TabStreamConverter(merge).Feed(bytes, true, [&](std::string_view out) { tabWhole += out; });
        std::string tabPieces;
        TabStreamConverter stream(merge);
        InPieces(bytes, cuts, [&](std::string_view piece, bool last) {
            stream.Feed(piece, last, [&](std::string_view out) { tabPieces += out; });
        });
        fuzz::Require(tabPieces == tabWhole);
    }

    // Sorting's reading (Shift-JIS straight into the bytes it keeps, where the tables suffice):
    // its lines, each TAB as the separator, are the lines the conversion without sorting writes,
    // and it loses what that loses.
    std::string plain;
    TabStreamConverter unsorted(false);
    unsorted.Feed(bytes, true, [&](std::string_view out) { plain += out; });
    LineStore store;
    TabStreamConverter collecting(false);
    collecting.CollectLines(&store);
    InPieces(bytes, cuts,
             [&](std::string_view piece, bool last) { collecting.Feed(piece, last, [](std::string_view) {}); });
    std::string collected;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        for (const char c : store.Line(i))
            collected += c == '\t' ? std::string_view(" /// ") : std::string_view(&c, 1);
        collected += "\r\n";
    }
    fuzz::Require(collected == plain);
    const LossReport lostSorting = collecting.Losses();
    const LossReport lostPlain = unsorted.Losses();
    fuzz::Require(lostSorting.places == lostPlain.places && lostSorting.malformed == lostPlain.malformed &&
                  lostSorting.unmappable == lostPlain.unmappable && lostSorting.bestFit == lostPlain.bestFit);
    return 0;
}
