/*
 * Leaves the search for a break to the text kernels and counts lines itself.
 */
#include "engine/LineCutter.h"

#include "engine/TextKernels.h"

namespace karvo {

std::size_t FindLineBreak(const char16_t* s, std::size_t n, std::size_t from)
{
    return kernels::FindBreak(s, n, from);
}

std::size_t CountLines(std::u16string_view text)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR before an LF is passed over and the LF counts for both: "a\r\nb" gives one here,
        // two with its unended tail.
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    if (!text.empty() && text.back() != u'\r' && text.back() != u'\n')
        ++lines;
    return lines;
}

} // namespace karvo
