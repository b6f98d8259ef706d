// The TLS toolkit for the program: the same calls, served by libquorvin-tls.so, which is
// loaded (and OpenSSL with it) on the first TlsNew, so that start-up and idle memory stay as
// they were without TLS. The module is looked for where QUORVIN_TLS_MODULE points, then in
// lib/quorvin beside the program's bin folder (installed, and the build tree), then where the
// build made it.
#include "ctlsmodule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr size_t kPathBytes = 4096;

const TlsFunctions* Open(const std::string& path) {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return nullptr;
    }
    auto find = reinterpret_cast<const TlsFunctions* (*)()>(::dlsym(module, kTlsFunctionsSymbol));
    const TlsFunctions* table = find != nullptr ? find() : nullptr;
    if (table == nullptr || table->version != kTlsFunctionsVersion) {
        ::dlclose(module);
        return nullptr;
    }
    return table; // stays loaded until the program ends
}

// The folder above the one that holds the running program, with its slash.
std::string ProgramPrefix() {
    char path[kPathBytes];
    ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string() : program.substr(0, slash) + "/../";
}

const TlsFunctions* Load() {
    const char* chosen = std::getenv("QUORVIN_TLS_MODULE");
    if (chosen != nullptr && chosen[0] != '\0') {
        return Open(chosen);
    }
    if (const TlsFunctions* table = Open(ProgramPrefix() + "lib/quorvin/" + kTlsModuleFile)) {
        return table;
    }
#ifdef QUORVIN_TLS_BUILT_MODULE
    return Open(QUORVIN_TLS_BUILT_MODULE);
#else
    return nullptr;
#endif
}

// Null until the first TlsNew; every session comes from the module, so a call with one finds
// it loaded.
const TlsFunctions* Functions() {
    static const TlsFunctions* table = Load();
    return table;
}

} // namespace

TlsSession* TlsNew(int socket, const char* host, int acceptUnverified) {
    const TlsFunctions* table = Functions();
    return table != nullptr ? table->create(socket, host, acceptUnverified) : nullptr;
}

int TlsHandshake(TlsSession* session, int timeoutMs, const std::atomic<int>* abortFlag) {
    if (session == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Functions()->handshake(session, timeoutMs, abortFlag);
}

int TlsHandshakeSlice(TlsSession* session, int waitMs) {
    if (session == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Functions()->handshakeSlice(session, waitMs);
}

int TlsFailure(const TlsSession* session, std::string* detail) {
    if (session == nullptr) {
        if (detail != nullptr) {
            detail->clear();
        }
        return kTlsFailOther;
    }
    return Functions()->failure(session, detail);
}

int TlsGetInfo(const TlsSession* session, TlsInfo* info) {
    return session != nullptr ? Functions()->info(session, info) : 0;
}

int TlsPeerCertificates(const TlsSession* session, std::vector<TlsCertificate>* chain) {
    if (session == nullptr) {
        if (chain != nullptr) {
            chain->clear();
        }
        return 0;
    }
    return Functions()->certificates(session, chain);
}

int TlsSendAll(TlsSession* session, const char* data, int length, int timeoutMs) {
    if (session == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Functions()->sendAll(session, data, length, timeoutMs);
}

int TlsWaitSent(TlsSession* session, int timeoutMs) {
    if (session == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Functions()->waitSent(session, timeoutMs);
}

int TlsRecv(TlsSession* session, char* buffer, int size, int waitMs) {
    if (session == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return Functions()->receive(session, buffer, size, waitMs);
}

int TlsStreamEnd(const TlsSession* session) {
    return session != nullptr ? Functions()->streamEnd(session) : kTlsStreamOpen;
}

void TlsFree(TlsSession* session) {
    if (session != nullptr) {
        Functions()->free(session);
    }
}
