// The table through which the program reaches the TLS toolkit in its module: ctlsmodule.cpp
// fills it inside libquorvin-tls.so, ctlsloader.cpp loads the module on the first TlsNew.
#pragma once

#include "ctls.h"

// Raised whenever the table changes, so a program never calls into a module of another build.
constexpr int kTlsFunctionsVersion = 5;
constexpr const char* kTlsModuleFile = "libquorvin-tls.so";
constexpr const char* kTlsFunctionsSymbol = "QuorvinTlsFunctions";

struct TlsFunctions {
    int version;
    TlsSession* (*create)(int, const char*, int);
    int (*handshake)(TlsSession*, int, const std::atomic<int>*);
    int (*handshakeSlice)(TlsSession*, int);
    int (*failure)(const TlsSession*, std::string*);
    int (*info)(const TlsSession*, TlsInfo*);
    int (*certificates)(const TlsSession*, std::vector<TlsCertificate>*);
    int (*sendAll)(TlsSession*, const char*, int, int);
    int (*waitSent)(TlsSession*, int);
    int (*receive)(TlsSession*, char*, int, int);
    int (*streamEnd)(const TlsSession*);
    void (*free)(TlsSession*);
};

// The module's one exported function.
extern "C" const TlsFunctions* QuorvinTlsFunctions();
