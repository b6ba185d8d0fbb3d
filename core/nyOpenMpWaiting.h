#pragma once

// The OpenMP runtime reads OMP_WAIT_POLICY once, when the process starts. Its default lets
// idle worker threads spin, which on a machine busy with other work makes a solve hundreds of
// times slower; passive waiting costs next to nothing when the machine is idle.

// The policy the program runs with when the user chose none.
constexpr const char* nyDefaultOpenMpWaitPolicy = "passive";

// Makes the process wait passively unless its environment already names a wait policy (a
// user's explicit setting is kept): sets OMP_WAIT_POLICY to passive and replaces the process
// by program with the same argv, so that the runtime starts again and reads it. Call first in
// main, before anything else runs. Returns only when no restart was needed (true) or the
// restart failed (false; the process then runs on with the runtime's own default).
bool nyUsePassiveOpenMpWaiting(char** argv, const char* program = "/proc/self/exe");
