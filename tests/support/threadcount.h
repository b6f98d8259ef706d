#pragma once

// Number of threads this process runs that an exchange could leave behind, -1 if
// /proc/self/task is unreadable. Qt's pooled threads are left out: its raster engine starts one
// per core when it first paints in parallel, and ends each after half a minute idle.
int RunningThreadCount();
