#pragma once

// Number of threads this process runs that an exchange could leave behind, -1 if
// /proc/self/task is unreadable. Qt's pooled threads are left out: its raster engine starts one
// per core when it first paints in parallel, and ends each after half a minute idle.
int RunningThreadCount();

// RunningThreadCount once it reads at most expected, or when waitMs have passed: a thread that
// has just ended, joined or not, is still listed for a moment while the kernel reaps it.
int RunningThreadCountSettled(int expected, int waitMs = 2000);
