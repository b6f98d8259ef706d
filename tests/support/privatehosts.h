// Gives the calling thread its own /etc/hosts for the lifetime of the object.
#pragma once

#include <string>

// The calling thread moves into a private mount namespace (propagation off, so the host's
// mounts never see it) where a temporary file with the given lines is bound over /etc/hosts;
// the destructor returns the thread to its mount namespace and working directory. Name
// look-ups on this thread then read those lines. Pair it with PrivateNetwork so that a name
// missing from the file fails without reaching a name server. Construct, use and destroy on
// one thread, and end the threads it started before destroying it: they share its root and
// working directory, and the kernel lets the thread back only when nothing else does.
// Needs CAP_SYS_ADMIN; when Ok() is false, Why() says why.
class PrivateHosts {
public:
    explicit PrivateHosts(const std::string& lines);
    ~PrivateHosts();
    PrivateHosts(const PrivateHosts&) = delete;
    PrivateHosts& operator=(const PrivateHosts&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }

private:
    bool Fail(const std::string& what);

    int savedNamespace_ = -1;
    int savedDirectory_ = -1;
    bool moved_ = false;
    bool ok_ = false;
    std::string why_;
    std::string file_;
};
