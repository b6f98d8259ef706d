// A device node no test can harm the machine through: a null device in a tmpfs of a mount
// namespace of one thread's own.
#pragma once

#include <functional>
#include <string>

// Runs the function on a thread of its own whose mount namespace is its own, with a small tmpfs
// over the folder and in it a character device like /dev/null, whose path the function gets.
// Neither the machine's /dev nor any file in the folder is ever at stake: the tmpfs goes with
// the thread. Returns why it could not be set up (it needs CAP_SYS_ADMIN and CAP_MKNOD), empty
// when the function ran.
std::string WithPrivateNullDevice(const std::string& folder,
                                  const std::function<void(const std::string& node)>& run);
