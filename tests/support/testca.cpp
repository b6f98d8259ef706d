/*
 * Makes a CA, its CRL and a set of server certificates with OpenSSL and writes them as PEM files
 * into a fresh temporary folder. The constructor creates the folder and runs Make, which builds
 * the CA first because the CRL and the leaves need its name and key, then one leaf for each entry
 * of kPlans. IssueOdd later adds leaves from the same CA and server key. Every path enters files_
 * before its file is written, so the destructor can remove partly written files as well, and then
 * the folder.
 */
#include "testca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr long kDay = 24L * 60 * 60;
constexpr long kValidity = 30 * kDay;

// Turns an OpenSSL free function into a deleter type, so the owners below release their object on
// every early return.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* value) const { Free(value); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Crl = std::unique_ptr<X509_CRL, Deleter<X509_CRL, X509_CRL_free>>;
using Time = std::unique_ptr<ASN1_TIME, Deleter<ASN1_TIME, ASN1_TIME_free>>;

// What sets one leaf apart from the others. Both times are offsets from now and may be negative:
// the expired leaf runs from 30 days ago to 1 day ago. selfSigned selects the issuer name and the
// signing key together.
struct Plan {
    const char* commonName;
    const char* alternativeNames;
    long startsIn; // seconds from now
    long endsIn;
    bool selfSigned;
};

constexpr const char* kUsualNames = "DNS:quorvin.test,DNS:localhost,IP:127.0.0.1";

// In the order of TestCa::Kind.
constexpr Plan kPlans[TestCa::kKinds] = {
    {"quorvin.test", kUsualNames, -kDay, kValidity, false},
    {"elsewhere.test", "DNS:elsewhere.test", -kDay, kValidity, false},
    {"quorvin.test", kUsualNames, -kValidity, -kDay, false},
    {"quorvin.test", kUsualNames, kDay, kValidity, false},
    {"quorvin.test", kUsualNames, -kDay, kValidity, true},
    {"127.0.0.1", "IP:127.0.0.1,IP:::1", -kDay, kValidity, false},
    {"quorvin.test", kUsualNames, -kDay, kValidity, false},
};
// Must equal the serial Make gives that leaf, 100 + kind, here 106: a CRL entry identifies a
// certificate by its serial.
constexpr long kRevokedSerial = 100 + TestCa::kRevoked;

// Parses value in OpenSSL's configuration syntax, such as "critical,CA:TRUE". The certificate
// needs its public key already, because the "hash" key identifier is computed from it.
// X509_add_ext stores a copy, so the extension is freed on success and failure alike.
bool AddExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for key with the common name (none when null), valid from startsIn to endsIn
// seconds from now, issued by issuer (itself when issuer is null); signed later, once its
// extensions are in.
Certificate MakeCertificate(EVP_PKEY* key, const char* commonName, long serial, long startsIn,
                            long endsIn, X509* issuer) {
    Certificate certificate(X509_new());
    X509_NAME* name = certificate ? X509_get_subject_name(certificate.get()) : nullptr;
    // The null check comes first because the later calls use the certificate. The issuer name
    // comes last: a self-issued certificate copies its own subject, which must have its common
    // name by then.
    if (name == nullptr || X509_set_version(certificate.get(), X509_VERSION_3) != 1 ||
        ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial) != 1 ||
        X509_gmtime_adj(X509_getm_notBefore(certificate.get()), startsIn) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(certificate.get()), endsIn) == nullptr ||
        X509_set_pubkey(certificate.get(), key) != 1 ||
        (commonName != nullptr &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                    0) != 1) ||
        X509_set_issuer_name(
            certificate.get(),
            X509_get_subject_name(issuer != nullptr ? issuer : certificate.get())) != 1) {
        return nullptr;
    }
    return certificate;
}

// Must be the last change to a certificate, since the signature covers all the rest. X509_sign
// returns the signature's length, or 0 on failure.
bool Sign(X509* certificate, EVP_PKEY* key) {
    return X509_sign(certificate, key, EVP_sha256()) > 0;
}

// The CA's CRL, listing the kRevoked certificate.
Crl MakeCrl(X509* ca, EVP_PKEY* caKey) {
    Crl crl(X509_CRL_new());
    Time now(X509_gmtime_adj(nullptr, 0));
    Time next(X509_gmtime_adj(nullptr, kValidity));
    // A raw pointer, because ownership passes to the CRL once the entry has been added.
    X509_REVOKED* entry = X509_REVOKED_new();
    ASN1_INTEGER* serial = ASN1_INTEGER_new();
    bool made = crl && now && next && entry != nullptr && serial != nullptr &&
                ASN1_INTEGER_set(serial, kRevokedSerial) == 1 &&
                X509_REVOKED_set_serialNumber(entry, serial) == 1 &&
                X509_REVOKED_set_revocationDate(entry, now.get()) == 1 &&
                X509_CRL_set_version(crl.get(), X509_CRL_VERSION_2) == 1 &&
                X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(ca)) == 1 &&
                X509_CRL_set1_lastUpdate(crl.get(), now.get()) == 1 &&
                X509_CRL_set1_nextUpdate(crl.get(), next.get()) == 1;
    // The entry holds its own copy of the serial, so this one is freed in either case.
    ASN1_INTEGER_free(serial);
    // X509_CRL_add0_revoked takes the entry only when it succeeds; on each path into this block
    // the entry still belongs to this function.
    if (!made || X509_CRL_add0_revoked(crl.get(), entry) != 1) {
        X509_REVOKED_free(entry);
        return nullptr;
    }
    // Sorting has to come before signing, as the signature covers the order of the entries.
    X509_CRL_sort(crl.get());
    return X509_CRL_sign(crl.get(), caKey, EVP_sha256()) > 0 ? std::move(crl) : nullptr;
}

// Writes the PEM text of each given part into path.
bool WritePem(const std::string& path, X509* first, X509* second, X509_CRL* crl, EVP_PKEY* key) {
    // Null parts are skipped. A leaf passed as first and its CA as second give the order a
    // server's chain file needs. The key is written without encryption.
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    bool written = (first == nullptr || PEM_write_X509(file, first) == 1) &&
                   (second == nullptr || PEM_write_X509(file, second) == 1) &&
                   (crl == nullptr || PEM_write_X509_CRL(file, crl) == 1) &&
                   (key == nullptr ||
                    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) == 1);
    // fclose stands first so that it runs even after a failed write; it also reports errors that
    // surface only when the buffer is flushed.
    return std::fclose(file) == 0 && written;
}

using Names = std::unique_ptr<GENERAL_NAMES, Deleter<GENERAL_NAMES, GENERAL_NAMES_free>>;

// Takes over value whatever the result, and accepts null so that callers can pass the result of a
// failed allocation straight in.
bool AddName(GENERAL_NAMES* names, int type, ASN1_STRING* value) {
    GENERAL_NAME* name = value != nullptr ? GENERAL_NAME_new() : nullptr;
    if (name == nullptr) {
        ASN1_STRING_free(value);
        return false;
    }
    // From here on name owns value, so freeing name releases both.
    GENERAL_NAME_set0_value(name, type, value);
    if (sk_GENERAL_NAME_push(names, name) <= 0) {
        GENERAL_NAME_free(name);
        return false;
    }
    return true;
}

// dNSNames with their bytes unchecked, then IP 127.0.0.1, as the subject alternative names.
bool AddOddNames(X509* certificate, const std::vector<std::string>& dnsNames) {
    Names names(sk_GENERAL_NAME_new_null());
    if (!names) {
        return false;
    }
    // The bytes are set with an explicit length, so a NUL or a comma inside a name survives; the
    // text syntax AddExtension parses would cut or split it there.
    for (const std::string& bytes : dnsNames) {
        ASN1_IA5STRING* value = ASN1_IA5STRING_new();
        if (value == nullptr ||
            ASN1_STRING_set(value, bytes.data(), static_cast<int>(bytes.size())) != 1 ||
            !AddName(names.get(), GEN_DNS, value)) {
            return false;
        }
    }
    // X509_add1_ext_i2d encodes the list into the certificate, so names still owns the list and
    // frees it on return.
    return AddName(names.get(), GEN_IPADD, a2i_IPADDRESS("127.0.0.1")) &&
           X509_add1_ext_i2d(certificate, NID_subject_alt_name, names.get(), 0,
                             X509V3_ADD_DEFAULT) == 1;
}

} // namespace

// Sizing issued_ up front lets Get() return empty file names, not read out of range, when the
// constructor stops early.
TestCa::TestCa() : issued_(kKinds) {
    // An empty TMPDIR counts as unset.
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp") +
        "/quorvin-ca-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path. After a failure
    // folder_ stays empty and the destructor removes no folder.
    if (::mkdtemp(pattern.data()) == nullptr) {
        why_ = "mkdtemp failed for " + pattern;
        return;
    }
    folder_ = pattern;
    ok_ = Make();
    if (!ok_ && why_.empty()) {
        why_ = "OpenSSL could not make the test certificates";
    }
}

// The files go first because rmdir removes only an empty folder. Unlinking a path that was never
// created just fails, and the result is ignored.
TestCa::~TestCa() {
    for (const std::string& file : files_) {
        ::unlink(file.c_str());
    }
    if (!folder_.empty()) {
        ::rmdir(folder_.c_str());
    }
}

// The static is initialised once, even when several threads arrive together. A CA that failed is
// kept as well, so later calls return the same failed object and do not try again.
const TestCa& TestCa::Shared() {
    static const TestCa* shared = [] {
        auto* made = new TestCa();
        made->Trust();
        return made;
    }();
    return *shared;
}

// Replaces any value already set. A TLS context that loaded its default paths earlier keeps what
// it loaded then, so call this before creating one.
void TestCa::Trust() const {
    ::setenv("SSL_CERT_FILE", caFile_.c_str(), 1);
}

bool TestCa::Make() {
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        return false;
    }
    Certificate ca = MakeCertificate(caKey.get(), "Quorvin Test CA", 1, -kDay, kValidity, nullptr);
    // Verifiers accept the CA as an issuer of certificates and CRLs on the strength of these
    // extensions, so they must be in before it signs itself.
    if (!ca || !AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        !Sign(ca.get(), caKey.get())) {
        return false;
    }
    // The header only forward-declares these types, so each shared_ptr is given its free function
    // here. The members keep the keys alive for IssueOdd.
    ca_.reset(ca.release(), X509_free);
    caKey_.reset(caKey.release(), EVP_PKEY_free);
    serverKey_.reset(serverKey.release(), EVP_PKEY_free);
    Crl crl = MakeCrl(ca_.get(), caKey_.get());
    caFile_ = folder_ + "/ca.pem";
    files_.push_back(caFile_);
    // The CRL shares the CA's file, so whoever loads that one file gets both.
    if (!crl || !WritePem(caFile_, ca_.get(), nullptr, crl.get(), nullptr)) {
        return false;
    }
    std::string keyFile = folder_ + "/server.key";
    files_.push_back(keyFile);
    if (!WritePem(keyFile, nullptr, nullptr, nullptr, serverKey_.get())) {
        return false;
    }
    for (int kind = 0; kind < kKinds; ++kind) {
        const Plan& plan = kPlans[kind];
        // A null issuer makes MakeCertificate use the leaf's own subject as issuer, and the key
        // chosen next has to match that choice.
        X509* issuer = plan.selfSigned ? nullptr : ca_.get();
        EVP_PKEY* issuerKey = plan.selfSigned ? serverKey_.get() : caKey_.get();
        Certificate leaf = MakeCertificate(serverKey_.get(), plan.commonName, 100 + kind,
                                           plan.startsIn, plan.endsIn, issuer);
        // leaf may be null here; the check that follows stops before the pointer is used.
        X509* extensionIssuer = issuer != nullptr ? issuer : leaf.get();
        if (!leaf ||
            !AddExtension(leaf.get(), extensionIssuer, NID_subject_alt_name,
                          plan.alternativeNames) ||
            !AddExtension(leaf.get(), extensionIssuer, NID_ext_key_usage, "serverAuth") ||
            !Sign(leaf.get(), issuerKey)) {
            return false;
        }
        Issued& issued = issued_[static_cast<size_t>(kind)];
        issued.certificateFile = folder_ + "/server" + std::to_string(kind) + ".pem";
        issued.keyFile = keyFile;
        files_.push_back(issued.certificateFile);
        // issuer is null for the self-signed leaf, so its file holds one certificate; the others
        // are followed by the CA's.
        if (!WritePem(issued.certificateFile, leaf.get(), issuer, nullptr, nullptr)) {
            return false;
        }
    }
    return true;
}

// Changes files_ and oddSerial_ without a lock although it is const, so callers must not run it on
// two threads at once.
TestCa::Issued TestCa::IssueOdd(const std::vector<NameEntry>& subject,
                                const std::vector<std::string>& dnsNames) const {
    if (!ok_) {
        return {};
    }
    // Counts up from 1000, clear of the planned leaves' 100 to 106, and also makes the file name
    // unique, as in odd1000.pem. A failed attempt uses up its number.
    const long serial = oddSerial_++;
    // The null common name leaves the subject empty, so it ends up with just the caller's entries.
    Certificate leaf =
        MakeCertificate(serverKey_.get(), nullptr, serial, -kDay, kValidity, ca_.get());
    X509_NAME* name = leaf ? X509_get_subject_name(leaf.get()) : nullptr;
    if (name == nullptr) {
        return {};
    }
    // Each entry is appended as a component of its own, which keeps the caller's order and allows
    // the same attribute twice.
    for (const NameEntry& entry : subject) {
        // A type that is no MBSTRING_ flag sets the bytes as they are.
        if (X509_NAME_add_entry_by_txt(name, entry.attribute.c_str(), entry.type,
                                       reinterpret_cast<const unsigned char*>(entry.bytes.data()),
                                       static_cast<int>(entry.bytes.size()), -1, 0) != 1) {
            return {};
        }
    }
    if (!AddOddNames(leaf.get(), dnsNames) ||
        !AddExtension(leaf.get(), ca_.get(), NID_ext_key_usage, "serverAuth") ||
        !Sign(leaf.get(), caKey_.get())) {
        return {};
    }
    // All leaves share the server key, and ok_ guarantees that the first entry has its file name.
    Issued issued{folder_ + "/odd" + std::to_string(serial) + ".pem", issued_.front().keyFile};
    files_.push_back(issued.certificateFile);
    // On failure the path stays in files_, so the destructor still removes whatever was written.
    if (!WritePem(issued.certificateFile, leaf.get(), ca_.get(), nullptr, nullptr)) {
        return {};
    }
    return issued;
}
