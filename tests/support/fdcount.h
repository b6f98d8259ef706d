#pragma once

// Number of descriptors this process has open (entries of /proc/self/fd), -1 if unreadable.
int OpenDescriptorCount();
