// The plain copy and the peak memory of one operation in a child process.
#include "benchpeak.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lvbench {

namespace {

// A "Vm...:" line of /proc/self/status, in KiB; -1 when it is not there.
long statusKiB(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kiB = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0) {
            // strtol skips the spaces after the field name and stops at " kB", so a line "VmHWM:
            // 5120 kB" gives 5120.
            kiB = std::strtol(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kiB;
}

// Writing 5 to clear_refs sets the high-water mark to the present resident size.
bool resetHighWaterMark()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    // The reset counts only if the file opened and the single byte "5" was written; otherwise the
    // high-water mark still holds the process's earlier peak.
    const bool reset = fd >= 0 && ::write(fd, "5", 1) == 1;
    if (fd >= 0)
        ::close(fd);
    return reset;
}

} // namespace

namespace {

bool copyFile(const QString &fromPath, const QString &toPath, long piece, bool durable)
{
    const int from = ::open(QFile::encodeName(fromPath).constData(), O_RDONLY);
    const int to = ::open(QFile::encodeName(toPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char> buffer(static_cast<size_t>(piece));
    bool ok = from >= 0 && to >= 0;
    while (ok) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        // A read of 0 bytes is end of file and ends the copy as a success; a negative one is a
        // failure.
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        // A short write counts as a failure; it is not retried.
        ok = ::write(to, buffer.data(), size_t(got)) == got;
    }
    // The fsync happens before the close, so in replaceDurably the data is on disk before the
    // rename can put it in place.
    if (ok && durable)
        ok = ::fsync(to) == 0;
    if (from >= 0)
        ::close(from);
    // The result of closing the destination is checked too, and it cannot turn an earlier failure
    // into success.
    if (to >= 0)
        ok = ::close(to) == 0 && ok;
    return ok;
}

} // namespace

bool copyPlainly(const QString &fromPath, const QString &toPath, long piece)
{
    return copyFile(fromPath, toPath, piece, false);
}

bool replaceDurably(const QString &fromPath, const QString &toPath, const QString &replacedPath, long piece)
{
    return copyFile(fromPath, toPath, piece, true)
           && ::rename(QFile::encodeName(toPath).constData(), QFile::encodeName(replacedPath).constData()) == 0;
}

Peak peakOfChild(const std::function<bool()> &operation)
{
    Peak peak;
    int channel[2];
    if (::pipe(channel) != 0)
        return peak;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Peak measured;
        // If the mark cannot be reset, the child sends a default Peak, so the parent sees -1 and
        // ok false.
        if (resetHighWaterMark()) {
            measured.startKiB = statusKiB("VmRSS:");
            measured.ok = operation();
            measured.peakKiB = statusKiB("VmHWM:");
        }
        // Peak goes through the pipe as raw bytes, which works because the forked child has the
        // parent's layout.
        const bool sent = ::write(channel[1], &measured, sizeof measured) == ssize_t(sizeof measured);
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    // When fork fails (-1), nothing is read and the default Peak is returned.
    if (child > 0) {
        if (::read(channel[0], &peak, sizeof peak) != ssize_t(sizeof peak))
            peak = Peak();
        ::waitpid(child, nullptr, 0);
    }
    ::close(channel[0]);
    return peak;
}

} // namespace lvbench
