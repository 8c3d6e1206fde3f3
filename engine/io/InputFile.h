#pragma once
// An input as both conversions and the command line read it: a named file, or an open descriptor
// such as standard input. Opening, its size, and reads that survive interruption, in one place.

#include <cstddef>
#include <cstdint>
#include <string>

namespace karvo {

class InputFile {
public:
    // Opens a file for reading. EFOpenError "ファイル %s は開けません。 %s " when it cannot be
    // opened or names a folder (an empty name counts as missing).
    static InputFile Open(const std::string& fileName);
    // Opens only a regular file, without ever waiting on a FIFO or a device that names it:
    // EFOpenError for anything else, and for a symbolic link unless `throughLinks`.
    static InputFile OpenRegular(const std::string& fileName, bool throughLinks = true);
    // A descriptor that stays open after this is gone (standard input); failures name `name`.
    static InputFile Borrow(int fd, std::string name);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&&) = delete;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    int Descriptor() const { return fd_; }
    const std::string& Name() const { return name_; }
    // The size of a regular file when it was opened; -1 for a pipe, a device or a socket.
    std::int64_t Size() const { return size_; }

    // Reads at most `n` bytes into `buffer`; 0 at the end. EFOpenError naming the file when a
    // read fails; Cancelled when the work is asked to stop (Stop.h), also while it waits for input.
    std::size_t Read(char* buffer, std::size_t n);
    // Reads at most `n` bytes from `offset` on into `buffer`, fewer only at the end, without moving
    // the descriptor's place. For a regular file; EFOpenError naming the file when a read fails.
    std::size_t ReadAt(char* buffer, std::size_t n, std::int64_t offset);
    // Where the next Read() starts; -1 where the input has no place to go back to (a pipe).
    std::int64_t Position() const;
    // Moves the next Read() to `offset`; EFOpenError naming the file when it cannot.
    void Seek(std::int64_t offset);
    // Everything from here to the end, however the input delivers it, or its first `limit` bytes.
    std::string ReadAll(std::size_t limit = SIZE_MAX);

private:
    InputFile(int fd, std::string name, bool owned, bool regularOnly = false);

    int fd_;
    std::string name_;
    bool owned_;
    std::int64_t size_ = -1;
};

} // namespace karvo
