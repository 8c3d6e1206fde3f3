#include "cli/StdStreams.h"

#include "engine/io/Exceptions.h"

#include <cerrno>

#include <unistd.h>

namespace karvo::cli {

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError("ストリームへの書き込みエラー");
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace karvo::cli
