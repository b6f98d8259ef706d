// Runs name look-ups against a hosts file of the test's own.
#pragma once

#include <functional>
#include <string>

// Run() does its work on a thread made for it, in a private mount namespace (propagation off,
// so the host's mounts never see it) where temporary files are bound over /etc/hosts (the given
// lines), /etc/nsswitch.conf ("hosts: files dns") and /etc/resolv.conf ("nameserver
// 127.0.0.1"). The thread ends with the work and takes the namespace with it, so the calling
// thread never changes namespace. The work's thread shares the caller's network namespace:
// with PrivateNetwork around it, a name missing from the file goes only to a name server on
// the private loop-back, where none listens, and no host daemon (nss-resolve, mdns) is asked.
// resolverOptions, if given, are more lines of that resolv.conf ("options timeout:1"), for a
// test whose name server on the private loop-back swallows every query.
// Needs CAP_SYS_ADMIN; when Ok() is false, Why() says why.
class PrivateHosts {
public:
    explicit PrivateHosts(const std::string& lines, const std::string& resolverOptions = "");
    ~PrivateHosts();
    PrivateHosts(const PrivateHosts&) = delete;
    PrivateHosts& operator=(const PrivateHosts&) = delete;

    // The files are written and a first Run() could set the namespace up.
    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }

    // Runs work as above and waits for it. false, without running it, when the namespace could
    // not be set up (Why() says why). Call it from one thread at a time.
    bool Run(const std::function<void()>& work);

private:
    // Moves the calling thread into the namespace; false with why_ set on failure.
    bool Enter();
    bool Fail(const std::string& what);

    bool ok_ = false;
    std::string why_;
    std::string hosts_;
    std::string nsswitch_;
    std::string resolver_;
};
