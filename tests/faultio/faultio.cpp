// The definitions below replace libc's for the whole test program. Outside a
// session each one costs an atomic load before it forwards to libc. Inside
// one, a call is watched when it concerns a regular file under the session's
// root, told for a descriptor by fstat() and the descriptor's /proc link, and
// for a path by its text alone: the files under test must be named by
// absolute paths, as Qt then passes them on.
//
// Where glibc declares a function without exceptions, the definition here
// has to say noexcept as well.
#include "faultio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace faultio {

namespace {

struct SessionState {
    std::mutex mutex;
    std::string root; // with a trailing slash
    Plan plan;
    std::vector<Call> calls;
    bool fired = false;
};

std::atomic<bool> g_active{false};

SessionState &session()
{
    static SessionState state;
    return state;
}

enum class Action { Pass, Short, Fail };

template <typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool isUnderRoot(const char *path)
{
    const std::string &root = session().root;
    return path && std::string(path).compare(0, root.size(), root) == 0;
}

// The file an open descriptor names, when it is one to watch; empty otherwise.
// An unnamed temporary file reads as "DIR/#INODE (deleted)", under its
// directory.
std::string watchedFile(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::string();
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    if (length <= 0)
        return std::string();
    path[length] = '\0';
    return isUnderRoot(path) ? std::string(path) : std::string();
}

Action count(const char *function, const std::string &path, bool transfer)
{
    SessionState &state = session();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.calls.push_back({function, path, transfer});
    if (int(state.calls.size()) != state.plan.armed)
        return Action::Pass;
    if (state.plan.fault == Fault::Short && !transfer)
        return Action::Pass;
    state.fired = true;
    return state.plan.fault == Fault::Short ? Action::Short : Action::Fail;
}

Action onDescriptor(const char *function, int fd, bool transfer)
{
    if (!g_active.load())
        return Action::Pass;
    const std::string path = watchedFile(fd);
    return path.empty() ? Action::Pass : count(function, path, transfer);
}

Action onPaths(const char *function, const char *from, const char *to)
{
    if (!g_active.load() || !(isUnderRoot(from) || isUnderRoot(to)))
        return Action::Pass;
    return count(function, to, false);
}

// What sendfile() would move: the rest of the source from its offset.
size_t sendableBytes(int in, const off_t *offset, size_t count)
{
    struct stat status {};
    const off_t from = offset ? *offset : ::lseek(in, 0, SEEK_CUR);
    if (::fstat(in, &status) != 0 || from < 0 || status.st_size <= from)
        return 0;
    return std::min(count, size_t(status.st_size - from));
}

int failWith(int error)
{
    errno = error;
    return -1;
}

} // namespace

Session::Session(const std::string &root, const Plan &plan)
{
    SessionState &state = session();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.root = root.empty() || root.back() != '/' ? root + '/' : root;
        state.plan = plan;
        state.calls.clear();
        state.fired = false;
    }
    g_active.store(true);
}

Session::~Session()
{
    g_active.store(false);
}

std::vector<Call> Session::calls() const
{
    SessionState &state = session();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.calls;
}

bool Session::fired() const
{
    SessionState &state = session();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.fired;
}

} // namespace faultio

using faultio::Action;

// The project hides symbols by default; these must be seen by the dynamic
// linker to take libc's place.
#define LIBC_REPLACEMENT extern "C" __attribute__((visibility("default")))

LIBC_REPLACEMENT ssize_t read(int fd, void *buffer, size_t count)
{
    static const auto libcRead = faultio::real<decltype(&::read)>("read");
    switch (faultio::onDescriptor("read", fd, true)) {
    case Action::Short:
        return count / 2 == 0 ? 0 : libcRead(fd, buffer, count / 2);
    case Action::Fail:
        return faultio::failWith(EIO);
    case Action::Pass:
        break;
    }
    return libcRead(fd, buffer, count);
}

LIBC_REPLACEMENT ssize_t write(int fd, const void *buffer, size_t count)
{
    static const auto libcWrite = faultio::real<decltype(&::write)>("write");
    switch (faultio::onDescriptor("write", fd, true)) {
    case Action::Short:
        return count / 2 == 0 ? 0 : libcWrite(fd, buffer, count / 2);
    case Action::Fail:
        return faultio::failWith(ENOSPC);
    case Action::Pass:
        break;
    }
    return libcWrite(fd, buffer, count);
}

// QFile::copy() moves a file with sendfile() when it cannot clone it. The
// target decides whether the call is watched.
LIBC_REPLACEMENT ssize_t sendfile(int out, int in, off_t *offset, size_t count) noexcept
{
    static const auto libcSendfile = faultio::real<decltype(&::sendfile)>("sendfile");
    switch (faultio::onDescriptor("sendfile", out, true)) {
    case Action::Short: {
        const size_t half = faultio::sendableBytes(in, offset, count) / 2;
        return half == 0 ? 0 : libcSendfile(out, in, offset, half);
    }
    case Action::Fail:
        return faultio::failWith(EIO);
    case Action::Pass:
        break;
    }
    return libcSendfile(out, in, offset, count);
}

LIBC_REPLACEMENT int fsync(int fd)
{
    static const auto libcFsync = faultio::real<decltype(&::fsync)>("fsync");
    if (faultio::onDescriptor("fsync", fd, false) != Action::Pass)
        return faultio::failWith(EIO);
    return libcFsync(fd);
}

LIBC_REPLACEMENT int fdatasync(int fd)
{
    static const auto libcFdatasync = faultio::real<decltype(&::fdatasync)>("fdatasync");
    if (faultio::onDescriptor("fdatasync", fd, false) != Action::Pass)
        return faultio::failWith(EIO);
    return libcFdatasync(fd);
}

LIBC_REPLACEMENT int link(const char *from, const char *to) noexcept
{
    static const auto libcLink = faultio::real<decltype(&::link)>("link");
    if (faultio::g_active.load() && !faultio::session().plan.hardLinks
        && (faultio::isUnderRoot(from) || faultio::isUnderRoot(to)))
        return faultio::failWith(EPERM);
    if (faultio::onPaths("link", from, to) != Action::Pass)
        return faultio::failWith(EIO);
    return libcLink(from, to);
}

// Qt names its unnamed temporary files this way: linkat() of /proc/self/fd/N.
LIBC_REPLACEMENT int linkat(int fromDirectory, const char *from, int toDirectory, const char *to, int flags) noexcept
{
    static const auto libcLinkat = faultio::real<decltype(&::linkat)>("linkat");
    if (faultio::onPaths("linkat", from, to) != Action::Pass)
        return faultio::failWith(EIO);
    return libcLinkat(fromDirectory, from, toDirectory, to, flags);
}

LIBC_REPLACEMENT int rename(const char *from, const char *to) noexcept
{
    static const auto libcRename = faultio::real<decltype(&::rename)>("rename");
    if (faultio::onPaths("rename", from, to) != Action::Pass)
        return faultio::failWith(EIO);
    return libcRename(from, to);
}

LIBC_REPLACEMENT int renameat2(int fromDirectory, const char *from, int toDirectory, const char *to,
                         unsigned int flags) noexcept
{
    static const auto libcRenameat2 = faultio::real<decltype(&::renameat2)>("renameat2");
    if (faultio::onPaths("renameat2", from, to) != Action::Pass)
        return faultio::failWith(EIO);
    return libcRenameat2(fromDirectory, from, toDirectory, to, flags);
}
