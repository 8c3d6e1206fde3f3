/*
 * Starts karvo-cli as a child process with fork and execve, under an environment of settled
 * language, and gathers its output and exit status for the tests. RunCli does the whole run in one
 * call, feeding standard input while it reads both outputs. CliProcess splits it: the constructor
 * starts the program and keeps the read ends of its pipes, and Finish drains them and reaps the
 * child. The rest gives tests temporary folders, whole-file reads and writes, and a socket's name
 * in the file system. System calls that fail in the parent mostly surface as std::runtime_error.
 */
#include "CliRunner.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace karvo::test {

namespace {

// Reads errno, so call it before anything else can change that value.
void ThrowErrno(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// This process's environment without the variables that choose a locale, then LANG=C and `locale`.
std::vector<std::string> EnvironmentFor(const Locale& locale)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        // "LANG=" does not match "LANGUAGE=ja", so the two names need separate tests.
        if (!entry.starts_with("LANG=") && !entry.starts_with("LANGUAGE=") && !entry.starts_with("LC_"))
            env.emplace_back(entry);
    }
    // getenv() takes the first of a name: LANG=C only where the locale sets no LANG of its own.
    env.insert(env.end(), locale.begin(), locale.end());
    if (std::none_of(locale.begin(), locale.end(), [](const std::string& v) { return v.starts_with("LANG="); }))
        env.emplace_back("LANG=C");
    return env;
}

// Builds the null-terminated array that execve takes. The pointers lead into `strings`, which must
// outlive the array and stay unchanged while it is used.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

bool HasLocale(const std::string& name)
{
    // Loading the locale into an object of its own tests for it without changing this process's
    // locale.
    const locale_t locale = ::newlocale(LC_ALL_MASK, name.c_str(), locale_t {});
    if (locale == locale_t {})
        return false;
    ::freelocale(locale);
    return true;
}

CliResult RunCli(const std::vector<std::string>& args, const std::string& input, const std::filesystem::path& workDir,
                 const Locale& locale)
{
    // Close-on-exec drops the child's copies of these ends at execve, while the dup2 copies stay
    // open. Otherwise the child would hold the write end of its own standard input and never see
    // it end.
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        ThrowErrno("pipe");

    // Arguments, environment and folder are prepared before the fork, leaving the child little but
    // system calls to make.
    std::vector<std::string> argv {KARVO_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv = Pointers(argv);
    std::vector<std::string> env = EnvironmentFor(locale);
    std::vector<char*> cenv = Pointers(env);
    const std::string dir = workDir.string();

    const pid_t pid = ::fork();
    if (pid < 0)
        ThrowErrno("fork");
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        // The child must leave by _exit: an exception here would carry on the test program in a
        // second process. 126 means the folder could not be entered, 127 that the program could
        // not be started.
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    // Feed stdin and drain both outputs together, so that no pipe fills up and blocks the child.
    CliResult result;
    std::size_t written = 0;
    int inFd = in[1];
    // With no input, closing the pipe at once gives the child end of file.
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    bool outOpen = true, errOpen = true;
    ::signal(SIGPIPE, SIG_IGN);
    // Ends when both outputs reach end of file, even if some input was never taken.
    while (outOpen || errOpen) {
        pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        // poll skips a negative descriptor, so a finished stream no longer wakes the loop.
        fds[0].fd = outOpen ? out[0] : -1;
        fds[1].fd = errOpen ? err[0] : -1;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno("poll");
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, not POLLIN alone: a closed pipe may report only POLLHUP,
            // and the read then returns 0 and marks the stream finished.
            if (fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            } else {
                (i == 0 ? outOpen : errOpen) = false;
            }
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t n =
                ::write(inFd, input.data() + written, std::min<std::size_t>(input.size() - written, 65536));
            if (n > 0)
                written += static_cast<std::size_t>(n);
            // A failed write, as when the child has closed its standard input, drops the rest of
            // the input without failing the run. SIGPIPE is ignored above, so such a write returns
            // an error instead of ending the tests.
            if (n <= 0 || written == input.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0)
        ::close(inFd);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            ThrowErrno("waitpid");
    // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// Returns while the program is still running. With a `stdoutFd` given, nothing is written to the
// output pipe, and Finish returns an empty `out`.
CliProcess::CliProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir, int stdinFd, int fd3,
                       int stdoutFd)
{
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        ThrowErrno("pipe");
    std::vector<std::string> argv {KARVO_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv = Pointers(argv);
    std::vector<std::string> env = EnvironmentFor({});
    std::vector<char*> cenv = Pointers(env);
    const std::string dir = workDir.string();
    pid_ = ::fork();
    if (pid_ < 0)
        ThrowErrno("fork");
    if (pid_ == 0) {
        const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // dup2 clears close-on-exec on the copy, but does nothing when `fd3` is already 3, so the
        // flag is also cleared explicitly.
        if (fd3 >= 0 && (::dup2(fd3, 3) < 0 || ::fcntl(3, F_SETFD, 0) != 0))
            ::_exit(126);
        ::dup2(stdinFd >= 0 ? stdinFd : none, STDIN_FILENO);
        ::dup2(stdoutFd >= 0 ? stdoutFd : out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(dir.c_str()) != 0)
            ::_exit(126);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
}

CliProcess::~CliProcess()
{
    // pid_ is still positive only if Finish has not completed. Killing first spares Finish the
    // wait for a normal end, and it then reaps the child and closes the pipes.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Finish();
    }
}

// Leaves pid_ and both descriptors at -1, so the destructor has nothing left to kill or close.
CliResult CliProcess::Finish()
{
    CliResult result;
    bool outOpen = out_ >= 0, errOpen = err_ >= 0;
    while (outOpen || errOpen) {
        pollfd fds[2] = {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
        // A run that says nothing for a minute hangs: it is ended, and the test sees it killed.
        const int ready = ::poll(fds, 2, 60000);
        // The loop goes on after the kill: the pipes then reach end of file, and waitpid reports
        // the signal.
        if (ready == 0)
            ::kill(pid_, SIGKILL);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno("poll");
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0)
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
            else
                (i == 0 ? outOpen : errOpen) = false;
        }
    }
    for (int* fd : {&out_, &err_}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    int status = 0;
    while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0)
        if (errno != EINTR)
            ThrowErrno("waitpid");
    pid_ = -1;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir()
{
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "karvo-cli-test.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ThrowErrno("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports failure without throwing from the destructor; what
    // cannot be removed is left.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ListeningSocket::ListeningSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0))
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path must be shorter than sun_path, so that the zeroed address keeps a terminator after
    // it.
    if (fd_ < 0 || path.size() >= sizeof address.sun_path)
        throw std::runtime_error("no socket");
    path.copy(address.sun_path, path.size());
    // bind creates the name in the file system. If it fails, the descriptor is closed here, since
    // a constructor that throws gets no destructor call.
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot bind " + path);
    }
}

// Closing does not remove the name at the path; that is left to whoever owns the folder.
ListeningSocket::~ListeningSocket()
{
    ::close(fd_);
}

// Binary mode keeps line ends as they are. A file that cannot be opened throws, so it is not
// mistaken for an empty one.
std::string ReadFileBytes(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& name, const std::string& bytes)
{
    // Truncating keeps the same file, so its other hard links show the new bytes too.
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + name);
}

} // namespace karvo::test
