/*
 * Forwards to the engine's WriteAll, adding the name its failures carry.
 */
#include "cli/StdStreams.h"

#include "engine/io/FileIo.h"

namespace karvo::cli {

void WriteAll(int fd, std::string_view bytes)
{
    karvo::WriteAll(fd, bytes, kStdoutName);
}

} // namespace karvo::cli
