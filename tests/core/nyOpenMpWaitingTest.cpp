#include "core/nyOpenMpWaiting.h"
#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QFile>

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int keptPolicy = 10;    // the child returned true without a restart
constexpr int restartFailed = 11; // the child returned false

struct Outcome
{
    int code = -1;
    QByteArray output;
};

// Runs nyUsePassiveOpenMpWaiting in a child whose OMP_WAIT_POLICY is policy (null: unset) and
// whose standard output and error go to a file; the exit code is the restarted program's, or
// one of the codes above when the call returned.
Outcome runWithPolicy(const char* policy, std::vector<const char*> args, const char* program,
                      const char* displayEnv = nullptr)
{
    nyTestDir dir;
    const QByteArray out = QFile::encodeName(dir.file("out.txt"));
    args.push_back(nullptr);
    Outcome outcome;
    outcome.code = runInChild([&] {
        const int fd = ::open(out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0)
            return 254;
        if (policy)
            setenv("OMP_WAIT_POLICY", policy, 1);
        else
            unsetenv("OMP_WAIT_POLICY");
        // A spin count of the caller's would hide the policy's own.
        unsetenv("GOMP_SPINCOUNT");
        if (displayEnv)
            setenv("OMP_DISPLAY_ENV", displayEnv, 1);
        const bool ok = nyUsePassiveOpenMpWaiting(const_cast<char**>(args.data()), program);
        return ok ? keptPolicy : restartFailed;
    });
    QFile file(QFile::decodeName(out));
    if (file.open(QIODevice::ReadOnly))
        outcome.output = file.readAll();
    return outcome;
}

} // namespace

TEST(OpenMpWaiting, WithoutAChosenPolicyRestartsWithPassiveWaitingAndTheSameArguments)
{
    const std::vector<const char*> args = {"sh", "-c", "echo \"[$OMP_WAIT_POLICY] $0 $1\"", "first",
                                           "second arg"};
    for (const char* policy : {static_cast<const char*>(nullptr), ""}) {
        const Outcome outcome = runWithPolicy(policy, args, "/bin/sh");
        EXPECT_EQ(outcome.code, 0) << (policy ? "empty" : "unset");
        EXPECT_EQ(outcome.output, QByteArray("[passive] first second arg\n"))
            << (policy ? "empty" : "unset");
    }
}

TEST(OpenMpWaiting, KeepsTheUsersPolicyWithoutRestarting)
{
    for (const char* policy : {"active", "PASSIVE"}) {
        // The program would print the policy if it were started.
        const Outcome outcome =
            runWithPolicy(policy, {"sh", "-c", "echo restarted; exit 3"}, "/bin/sh");
        EXPECT_EQ(outcome.code, keptPolicy) << policy;
        EXPECT_TRUE(outcome.output.isEmpty()) << policy;
    }
}

TEST(OpenMpWaiting, AFailedRestartRunsOn)
{
    nyTestDir dir;
    const QByteArray missing = QFile::encodeName(dir.file("no-such-program"));
    const Outcome outcome = runWithPolicy(nullptr, {"x"}, missing.constData());
    EXPECT_EQ(outcome.code, restartFailed);
}

TEST(OpenMpWaiting, TheRestartedRuntimeWaitsPassively)
{
    // This test program links the OpenMP runtime too; restarted, it lists its tests, and the
    // runtime prints the settings it read at start. Without a policy it prints PASSIVE as
    // well, but spins 300000 times before it sleeps: passive waiting spins not at all.
    const Outcome outcome =
        runWithPolicy(nullptr, {"test", "--gtest_list_tests"}, "/proc/self/exe", "verbose");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(outcome.output.contains("OMP_WAIT_POLICY = 'PASSIVE'"))
        << outcome.output.left(2000).constData();
    EXPECT_TRUE(outcome.output.contains("GOMP_SPINCOUNT = '0'"))
        << outcome.output.left(2000).constData();
    EXPECT_TRUE(outcome.output.contains("OpenMpWaiting.")) << outcome.output.left(2000).constData();
}
