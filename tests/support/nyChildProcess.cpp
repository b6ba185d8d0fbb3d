#include "nyChildProcess.h"

#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Forks; the child runs setUp and then work, and exits with work's result.
int forkAndRun(const std::function<bool()>& setUp, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        if (!setUp())
            _exit(255);
        _exit(work() & 0xff);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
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

int runUnprivileged(const std::function<int()>& work)
{
    if (geteuid() != 0)
        return work();
    return forkAndRun([] { return setgid(65534) == 0 && setuid(65534) == 0; }, work);
}
