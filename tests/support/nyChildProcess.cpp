/*
 * Runs test work in forked children under a set condition: a resource limit, a lowered user, a
 * kill after a delay, or pauses driven over two pipes. Each helper reaps its child with waitpid
 * and gives -1 when it did not exit normally. nyPausingChild keeps the pid and pipe ends; a test
 * calls waitUntilPaused, then resume, finish or kill. nyLockTryWatch uses inotify to see another
 * process try a lock file.
 */
#include "nyChildProcess.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Forks; the child runs setUp and then work, and exits with work's result.
int forkAndRun(const std::function<bool()>& setUp, const std::function<int()>& work)
{
    // Both setUp and work run only in the child; what they store reaches the parent only as the
    // exit status.
    const pid_t child = fork();
    if (child == 0) {
        if (!setUp())
            _exit(255);
        // An exit status holds eight bits, so the parent sees work's result modulo 256, and 255
        // reads as a failed setUp.
        _exit(work() & 0xff);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

// A "Vm...:" figure of /proc/self/status in bytes; -1 when it cannot be read.
qint64 statusBytes(const char* key)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    qint64 kilobytes = -1;
    const size_t length = std::strlen(key);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, key, length) == 0) {
            // Lines read like "VmRSS:   1234 kB": strtoll skips the blanks and stops at the unit,
            // so 1234 gives 1263616 bytes.
            kilobytes = std::strtoll(line + length, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

} // namespace

int runInChild(const std::function<int()>& work)
{
    return forkAndRun([] { return true; }, work);
}

int runKilledAfter(qint64 microseconds, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(work() & 0xff);
    if (child < 0)
        return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
    // A child still in work dies by the signal and gives -1; one that already exited keeps its
    // status until it is reaped.
    kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int runWithFileSizeLimit(qint64 maxFileBytes, const std::function<int()>& work)
{
    return forkAndRun(
        [maxFileBytes] {
            const rlimit limit{rlim_t(maxFileBytes), rlim_t(maxFileBytes)};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        work);
}

int runWithMemoryLimit(qint64 maxBytes, const std::function<int()>& work)
{
    // Both lambdas run in the child, so this captured variable is the child's copy, written by
    // setUp and read by work.
    qint64 startResident = -1;
    return forkAndRun(
        [maxBytes, &startResident] {
            // Resets the peak resident size to the current one.
            std::FILE* refs = std::fopen("/proc/self/clear_refs", "w");
            // Writing 5 to clear_refs resets the peak resident figure (VmHWM), so the peak read
            // after work counts from here.
            const bool reset = refs && std::fputs("5", refs) >= 0;
            if (refs && std::fclose(refs) != 0)
                return false;
            const qint64 size = statusBytes("VmSize:");
            startResident = statusBytes("VmRSS:");
            // The limit is the current virtual size plus maxBytes: 200 MB mapped and maxBytes 50
            // MB allow 250 MB.
            const rlimit limit{rlim_t(size + maxBytes), rlim_t(size + maxBytes)};
            return reset && size > 0 && startResident > 0 && setrlimit(RLIMIT_AS, &limit) == 0;
        },
        [maxBytes, &startResident, &work] {
            const int result = work();
            const qint64 peak = statusBytes("VmHWM:");
            return peak < 0 || peak - startResident > maxBytes ? 254 : result;
        });
}

int runUnprivileged(const std::function<int()>& work)
{
    if (geteuid() != 0)
        return work();
    // The group goes first: once setuid has dropped root, setgid would be refused.
    return forkAndRun([] { return setgid(65534) == 0 && setuid(65534) == 0; }, work);
}

nyPausingChild::nyPausingChild(const std::function<int(const std::function<void()>& pause)>& work)
{
    int paused[2];
    int go[2];
    if (pipe(paused) != 0)
        return;
    if (pipe(go) != 0) {
        close(paused[0]);
        close(paused[1]);
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(paused[0]);
        close(go[1]);
        const int toParent = paused[1];
        const int fromParent = go[0];
        // pause sends a byte, then blocks until the parent writes to go; a broken pipe ends the
        // child with 254.
        const auto pause = [toParent, fromParent] {
            char c = 'p';
            if (write(toParent, &c, 1) != 1)
                _exit(254);
            if (read(fromParent, &c, 1) != 1)
                _exit(254);
        };
        _exit(work(pause) & 0xff);
    }
    // The parent drops the child's ends, so a child that exits leaves the paused pipe at end of
    // file and waitUntilPaused returns false.
    close(paused[1]);
    close(go[0]);
    m_paused = paused[0];
    m_go = go[1];
    m_pid = child;
    if (child < 0)
        m_ended = true;
}

nyPausingChild::~nyPausingChild()
{
    if (!m_ended)
        kill();
    if (m_paused >= 0)
        close(m_paused);
    if (m_go >= 0)
        close(m_go);
}

bool nyPausingChild::waitUntilPaused()
{
    char c = 0;
    ssize_t n;
    do
        n = read(m_paused, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
}

int nyPausingChild::finish()
{
    if (m_ended)
        return m_result;
    int status = 0;
    // Marked ended before waiting, so later calls return the stored result without waiting again.
    m_ended = true;
    m_result = waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m_result;
}

int nyPausingChild::resume()
{
    const char c = 'g';
    if (!m_ended && write(m_go, &c, 1) != 1)
        return kill();
    return finish();
}

int nyPausingChild::kill()
{
    if (!m_ended)
        ::kill(m_pid, SIGKILL);
    // Reaps the child so no zombie stays; the result is -1 even if it had exited by itself.
    finish();
    m_result = -1;
    return -1;
}

bool handOverToUnprivileged(const QString& folder)
{
    if (geteuid() != 0)
        return true;
    bool ok = ::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), 65534, 65534) == 0 && ok;
    return ok;
}

nyLockTryWatch::nyLockTryWatch(const QString& lockFile)
{
    m_fd = inotify_init1(IN_CLOEXEC);
    // IN_CLOSE covers closes after reading and after writing, so a try is seen whatever mode it
    // opens the file with.
    if (m_fd >= 0 &&
        inotify_add_watch(m_fd, QFile::encodeName(lockFile).constData(), IN_CLOSE) < 0) {
        close(m_fd);
        m_fd = -1;
    }
}

nyLockTryWatch::~nyLockTryWatch()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool nyLockTryWatch::waitForTry()
{
    if (m_fd < 0)
        return false;
    pollfd watched = {m_fd, POLLIN, 0};
    int ready;
    do
        ready = poll(&watched, 1, 10 * 60 * 1000);
    while (ready < 0 && errno == EINTR);
    if (ready != 1)
        return false;
    alignas(inotify_event) char events[4096];
    return read(m_fd, events, sizeof events) > 0;
}
