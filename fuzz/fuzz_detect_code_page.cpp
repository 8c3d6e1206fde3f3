// The guess at a code page: any bytes, whole or as a sample cut anywhere, give a guess of the
// table, a rival exactly when it is uncertain, and readings said to differ only where they do.

#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/codec/DetectCodePage.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool complete : {true, false}) {
        const CodePageGuess guess = GuessCodePage(bytes, complete);
        fuzz::Require(FindCodePage(guess.codePage) != nullptr);
        fuzz::Require(guess.certain == !guess.rival.has_value());
        if (guess.certain) {
            fuzz::Require(!guess.readingsDiffer);
        } else {
            fuzz::Require(guess.codePage == CodePage::ShiftJis && guess.rival == CodePage::EucJp);
            fuzz::Require(guess.readingsDiffer ==
                          (DecodeAll(CodePage::ShiftJis, bytes) != DecodeAll(CodePage::EucJp, bytes)));
        }
        fuzz::Require(DetectCodePage(bytes, complete) == guess.codePage);
    }
    return 0;
}
