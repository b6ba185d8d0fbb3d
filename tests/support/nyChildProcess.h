#pragma once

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

// Runs work without the rights to write into folders and files of others: directly when the
// process has no such rights anyway, else in a child process that gives up its root rights
// (user and group 65534).
int runUnprivileged(const std::function<int()>& work);
