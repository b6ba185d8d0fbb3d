#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// Runs work in a forked child process and returns its result (0 .. 254), or -1 when the child
// could not be started, was killed or could not set itself up. The child ends with _exit, so
// nothing it changed in memory reaches the test; what it wrote to disk stays.
int runInChild(const std::function<int()>& work);

// As runInChild, but the child is killed (SIGKILL) once microseconds have passed since it was
// started, as a user or the system ends a program: -1 when it was killed before work ended.
int runKilledAfter(qint64 microseconds, const std::function<int()>& work);

// As runInChild, with the child's file size limit (RLIMIT_FSIZE) set to maxFileBytes and
// SIGXFSZ ignored: every write that would make a file longer than that fails with EFBIG after
// the file was opened, as on a full disk. Needs no privileges.
int runWithFileSizeLimit(qint64 maxFileBytes, const std::function<int()>& work);

// As runInChild, with the child's memory held to about maxBytes beyond what it holds when it
// starts: its address space is limited (RLIMIT_AS) to its size at the start plus maxBytes, so a
// large allocation beyond that fails at once (std::bad_alloc, or the sanitizer's out-of-memory
// abort: both end the child, giving -1), and when work returns, its peak resident memory
// (VmHWM, reset at the start) must have grown by at most maxBytes, else the result is 254. The
// second check sees what the first cannot: AddressSanitizer serves small blocks from space it
// reserved at process start, which the address-space limit does not count.
int runWithMemoryLimit(qint64 maxBytes, const std::function<int()>& work);

// Runs work without the rights to write into folders and files of others: directly when the
// process has no such rights anyway, else in a child process that gives up its root rights
// (user and group 65534).
int runUnprivileged(const std::function<int()>& work);

// Gives a folder and everything in it to the user that runUnprivileged runs as, so that only
// what a test makes read-only is refused to it; false when a change of owner failed. Nothing to
// do when the test is not root.
bool handOverToUnprivileged(const QString& folder);

// A child process that runs work and can stop itself where work chooses, until the test lets it
// go on: work is given a pause function that stops the child until resume(). Lets a test put a
// second process between any two steps of the first.
class nyPausingChild
{
public:
    explicit nyPausingChild(const std::function<int(const std::function<void()>& pause)>& work);
    // Kills the child when it is still running.
    ~nyPausingChild();
    nyPausingChild(const nyPausingChild&) = delete;
    nyPausingChild& operator=(const nyPausingChild&) = delete;

    // Waits until the child paused (true) or ended without pausing (false).
    bool waitUntilPaused();
    // Lets a paused child go on and waits for its end: its result as runInChild gives it.
    int resume();
    // Waits for the end of a child that does not pause.
    int finish();
    // Kills the child (SIGKILL) and waits for it: -1.
    int kill();

private:
    int m_pid = -1;
    int m_paused = -1; // read end: a byte when the child paused, end of file when it ended
    int m_go = -1;     // write end: a byte lets the child go on
    int m_result = -1;
    bool m_ended = false;
};

// Watches a lock file for a process that tries to take it while another holds it: such a try
// opens the file and closes it again without the lock. Made before the try can start, so that
// a test lets the holder go on only once the other is known to be waiting for it.
class nyLockTryWatch
{
public:
    explicit nyLockTryWatch(const QString& lockFile);
    ~nyLockTryWatch();
    nyLockTryWatch(const nyLockTryWatch&) = delete;
    nyLockTryWatch& operator=(const nyLockTryWatch&) = delete;

    // Waits until the lock file was opened and closed since the watch was made; false when the
    // file cannot be watched, or after ten minutes without a try (a hung test ends).
    bool waitForTry();

private:
    int m_fd = -1;
};
