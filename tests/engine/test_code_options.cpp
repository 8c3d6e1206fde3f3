// The code conversion's options: line ends made CR LF (the window's), made LF or kept as they came,
// and the target's byte-order mark written or left out; the same bytes however the input is cut and
// whichever way a run takes, and the lines of what was lost counted as the input's lines.

#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/CodePages.h"
#include "engine/codec/Encoding.h"
#include "engine/convert/CodeConversion.h"
#include "engine/text/StringList.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

const CodeOptions kAllOptions[] = {
    {LineEnds::CrLf, true}, {LineEnds::CrLf, false}, {LineEnds::Lf, true},
    {LineEnds::Lf, false},  {LineEnds::Keep, true},  {LineEnds::Keep, false},
};

std::string NameOf(const CodeOptions& options)
{
    const char* ends = options.lineEnds == LineEnds::CrLf ? "crlf" : options.lineEnds == LineEnds::Lf ? "lf" : "keep";
    return std::string(ends) + (options.byteOrderMark ? " mark" : " no mark");
}

// The text with its line breaks (CR LF, lone CR, lone LF) made `ends`, and an unended last line
// given one unless they are kept.
std::u16string WithLineEnds(std::u16string_view text, LineEnds ends)
{
    if (ends == LineEnds::Keep)
        return std::u16string(text);
    const std::u16string_view end = ends == LineEnds::CrLf ? u"\r\n" : u"\n";
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += end;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    if (!text.empty() && text.back() != u'\r' && text.back() != u'\n')
        out += end;
    return out;
}

// What the conversion should write: the source's text (its own mark skipped) with its line ends as
// asked, after the target's mark if asked.
std::string Expected(const std::string& bytes, CodePage source, CodePage target, const CodeOptions& options)
{
    const auto from = TEncoding::GetEncoding(source);
    const auto to = TEncoding::GetEncoding(target);
    const std::u16string text = from->GetString(std::string_view(bytes).substr(OwnBomLength(bytes, *from)));
    return std::string(options.byteOrderMark ? to->GetPreamble() : "") +
           to->GetBytes(WithLineEnds(text, options.lineEnds));
}

std::string Streamed(const std::vector<std::string_view>& pieces, CodePage source, CodePage target,
                     const CodeOptions& options)
{
    CodeStreamConverter converter(source, target, options);
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i)
        converter.Convert(pieces[i], i + 1 == pieces.size(), out);
    return out;
}

// Lone CRs and LFs, pairs, empty lines, an unended last line, a CR at the very end, none at all.
const std::u16string kTexts[] = {
    u"a\rb", u"a\nb\n", u"日本\r\n語\r\n", u"x\r\n\r\r\n\n\ry", u"", u"漢字\r", u"\n",
};

TEST(CodeOptions, LineEndsAndMarkForEveryPairCutAnywhere)
{
    const std::vector<CodePage> codePages = AllCodePages();
    for (const CodePage source : codePages) {
        const auto from = TEncoding::GetEncoding(source);
        for (const CodePage target : codePages) {
            for (const std::u16string& text : kTexts) {
                const std::string input = std::string(from->GetPreamble()) + from->GetBytes(text);
                // The window's way is what a load and a save of the lines write.
                TStringList list;
                list.LoadFromBytes(input, *from);
                ASSERT_EQ(Expected(input, source, target, {}), list.SaveToBytes(*TEncoding::GetEncoding(target)));
                for (const CodeOptions& options : kAllOptions) {
                    SCOPED_TRACE(std::to_string(static_cast<int>(source)) + " to " +
                                 std::to_string(static_cast<int>(target)) + ", " + NameOf(options) + ", text " +
                                 std::to_string(&text - kTexts));
                    const std::string expected = Expected(input, source, target, options);
                    ASSERT_EQ(Streamed({input}, source, target, options), expected);
                    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
                        const std::string_view bytes(input);
                        ASSERT_EQ(Streamed({bytes.substr(0, cut), bytes.substr(cut)}, source, target, options),
                                  expected)
                            << "cut at " << cut;
                    }
                }
            }
        }
    }
}

// The default options are the window's: CR LF after every line and the target's mark.
TEST(CodeOptions, TheDefaultIsTheWindows)
{
    EXPECT_EQ(CodeOptions {}, (CodeOptions {LineEnds::CrLf, true}));
    EXPECT_EQ(Streamed({"a\rb"}, CodePage::ShiftJis, CodePage::Utf8, {}), "\xEF\xBB\xBF"
                                                                          "a\r\nb\r\n");
    EXPECT_EQ(Streamed({"a\rb"}, CodePage::ShiftJis, CodePage::Utf8, {LineEnds::Lf, false}), "a\nb\n");
    EXPECT_EQ(Streamed({"a\rb"}, CodePage::ShiftJis, CodePage::Utf16Be, {LineEnds::Keep, true}),
              std::string("\xFE\xFF\0a\0\r\0b", 8));
}

class CodeOptionsRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/karvo-options-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A run over `bytes` from a file, `chunk` bytes a read, in halves (one worker) or in blocks.
    CodeStreamConverter& Run(const std::string& bytes, CodePage source, CodePage target, const CodeOptions& options,
                             std::size_t chunk, std::size_t workers, bool light, std::string& out)
    {
        testfiles::WriteFile(dir / "in.txt", bytes);
        converter_.emplace(source, target, options);
        converter_->SetChunkSize(chunk);
        converter_->SetBlockWorkers(workers);
        converter_->SetLightOutput(light);
        const int fd = ::open((dir / "in.txt").c_str(), O_RDONLY);
        EXPECT_GE(fd, 0);
        converter_->Run(fd, (dir / "in.txt").string(), -1, [&out](std::string_view b) { out += b; });
        ::close(fd);
        return *converter_;
    }

    fs::path dir;

private:
    std::optional<CodeStreamConverter> converter_;
};

// Every way a run may take (halves, blocks into a light output, blocks beside a writer, the
// straight ways between Shift-JIS, JIS and UTF-8, UTF-16LE taken as read) writes the options' bytes.
TEST_F(CodeOptionsRun, EveryWayWritesTheOptionsBytes)
{
    std::u16string text;
    for (int i = 0; i < 40; ++i)
        text += kTexts[i % std::size(kTexts)] + u"行\r\n";
    text += u"end";
    const CodePage pairs[][2] = {{CodePage::ShiftJis, CodePage::Utf8}, {CodePage::ShiftJis, CodePage::Jis},
                                 {CodePage::Jis, CodePage::ShiftJis},  {CodePage::Utf16Le, CodePage::Utf16Le},
                                 {CodePage::Utf16Le, CodePage::Utf8},  {CodePage::EucJp, CodePage::Utf16Be},
                                 {CodePage::Utf8, CodePage::Utf16Le}};
    for (const auto& [source, target] : pairs) {
        const auto from = TEncoding::GetEncoding(source);
        for (const std::string& input : {from->GetBytes(text), from->GetBytes(WithLineEnds(text, LineEnds::CrLf))}) {
            for (const CodeOptions& options : kAllOptions) {
                for (const auto& [workers, light] : {std::pair {1, false}, {4, true}, {4, false}}) {
                    for (const std::size_t chunk : {3, 16, 64}) {
                        std::string out;
                        Run(input, source, target, options, chunk, workers, light, out);
                        ASSERT_EQ(out, Expected(input, source, target, options))
                            << static_cast<int>(source) << " to " << static_cast<int>(target) << ", " << NameOf(options)
                            << ", " << workers << (light ? " light" : "") << ", chunk " << chunk;
                    }
                }
            }
        }
    }
}

// A lost character is reported on the line it is on in the input, CR, LF and CR LF each ending
// one, whatever the line ends written: what the decoder replaced and what the encoder could not
// write alike, in every way a run takes.
TEST_F(CodeOptionsRun, LossesAreOnTheInputsLines)
{
    // UTF-8: a malformed byte on line 3, a wave dash (which Shift-JIS lacks) on line 5.
    const std::string input = "a\rb\r\n\xFF\n\r\xE3\x80\x9C\r";
    for (const CodeOptions& options : kAllOptions) {
        for (const auto& [workers, light] : {std::pair {1, false}, {4, true}, {4, false}}) {
            for (const std::size_t chunk : {1, 2, 5, 64}) {
                std::string out;
                const LossReport loss =
                    Run(input, CodePage::Utf8, CodePage::ShiftJis, options, chunk, workers, light, out).Losses();
                SCOPED_TRACE(NameOf(options) + ", " + std::to_string(workers) + ", chunk " + std::to_string(chunk));
                EXPECT_EQ(loss.FirstLine(LossKind::Malformed), 3u);
                EXPECT_EQ(loss.FirstLine(LossKind::Unmappable), 3u); // the replacement itself, U+FFFD
                ASSERT_EQ(loss.places.size(), 3u);
                EXPECT_EQ(loss.places[0].line, 3u);
                EXPECT_EQ(loss.places[1].line, 3u);
                EXPECT_EQ(loss.places[2].line, 5u);
                EXPECT_EQ(loss.places[2].character, U'\u301C');
            }
        }
    }
}

} // namespace
