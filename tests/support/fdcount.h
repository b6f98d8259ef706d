#pragma once

// Number of descriptors this process has open that an exchange could leave behind: sockets,
// pipes and regular files, -1 if /proc/self/fd is unreadable. Left out are what Qt opens for
// itself whenever it likes: eventfds and other anonymous inodes (the raster engine starts one
// paint thread per core, each with an eventfd), memfds, devices, and font files and caches,
// which the first paint of a script such as Hangul opens. A font file is told by its place or,
// wherever a link took it, by its first bytes.
int OpenDescriptorCount();
