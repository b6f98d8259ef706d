// The TLS toolkit's table in its module; everything else in the module stays hidden.
#include "ctlsmodule.h"

extern "C" __attribute__((visibility("default"))) const TlsFunctions* QuorvinTlsFunctions() {
    static const TlsFunctions table = {
        kTlsFunctionsVersion, TlsNew,     TlsHandshake, TlsHandshakeSlice, TlsFailure,   TlsGetInfo,
        TlsPeerCertificates,  TlsSendAll, TlsWaitSent,  TlsRecv,           TlsStreamEnd, TlsFree,
    };
    return &table;
}
