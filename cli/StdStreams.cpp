#include "cli/StdStreams.h"

#include "engine/Exceptions.h"
#include "engine/FileIo.h"

#include <cerrno>

#include <unistd.h>

namespace karvo::cli {

std::string ReadAll(int fd, const std::string& name)
{
    std::string data;
    std::size_t length = 0;
    for (;;) {
        if (data.size() - length < (std::size_t {1} << 16))
            data.resize(data.size() * 2 + (std::size_t {1} << 16));
        const ssize_t n = ::read(fd, data.data() + length, data.size() - length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowOpenError(name, errno);
        }
        if (n == 0)
            break;
        length += static_cast<std::size_t>(n);
    }
    data.resize(length);
    return data;
}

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
