// A fault layer at the system-call level, after SQLite's test_vfs: the test
// program that links faultio.cpp defines the libc entry points Qt's file code
// calls (read, write, sendfile, fsync, fdatasync, link, linkat, rename,
// renameat2). An executable's definitions come before libc's for every shared
// library it loads, Qt and libLvImages included, so no preloading is needed.
// Each call forwards to libc, except the one call that a session arms: it
// moves only half of its bytes, or fails.
#ifndef LV_TEST_FAULTIO_H
#define LV_TEST_FAULTIO_H

#include <string>
#include <vector>

namespace faultio {

enum class Fault {
    Short, // a read, write or sendfile moves half the bytes asked for (rounded down)
    Fail,  // the call answers -1: EIO, or ENOSPC for a write
};

// One watched call, in the order made.
struct Call {
    std::string function;
    std::string path;      // the file the call is about (for linkat and renames, the new name)
    bool transfer = false; // moves bytes, so it can come up short
};

struct Plan {
    int armed = 0; // number (from 1) of the call to fault; 0 faults none
    Fault fault = Fault::Fail;
    // false: link() fails with EPERM, as on file systems without hard links.
    // Such a refusal is not counted as a call. Qt's own linkat() of its
    // unnamed temporary files is left alone.
    bool hardLinks = true;
};

// While a session lives, the calls on regular files under root (an absolute
// directory path) are counted and the armed one is faulted. Calls on other
// files, and every call outside a session, go to libc untouched. One session
// at a time.
class Session
{
public:
    explicit Session(const std::string &root, const Plan &plan = Plan());
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    std::vector<Call> calls() const;
    // Whether the armed call was reached and faulted.
    bool fired() const;
};

} // namespace faultio

#endif
