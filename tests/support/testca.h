// A throwaway certificate authority made at test time, and the server certificates the TLS
// tests offer, written as PEM files into a temporary folder that goes away with the object.
#pragma once

#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

// Everything is made in memory with OpenSSL (P-256 keys, so it takes milliseconds) by the
// constructor. Trust reaches the TLS toolkit only through SSL_CERT_FILE (Trust()); the system
// store is never touched.
class TestCa {
public:
    // The server certificates; all but SelfSigned are signed by the CA.
    enum Kind {
        // Each names kHost, localhost and IP 127.0.0.1 unless it says otherwise, so that a
        // client of 127.0.0.1 or localhost meets the fault the kind is made for.
        kValid,
        kWrongName,   // kOtherHost only
        kExpired,     // ended yesterday
        kNotYetValid, // starts tomorrow
        kSelfSigned,  // signed by its own key
        kIpAddress,   // IP 127.0.0.1 and ::1 only
        kRevoked,     // listed in the CA's CRL (which the CA file carries)
        kKinds
    };
    // A certificate file (the server's certificate, then the CA's, except for kSelfSigned)
    // and its key file.
    struct Issued {
        std::string certificateFile;
        std::string keyFile;
    };

    TestCa();
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Why() const { return why_; }
    // The CA certificate and its CRL, PEM.
    const std::string& CaFile() const { return caFile_; }
    const Issued& Get(Kind kind) const { return issued_[static_cast<size_t>(kind)]; }
    // A name's entry as a certificate may carry it, unchecked: its attribute ("CN", "O"), its
    // ASN.1 string type (V_ASN1_UTF8STRING, V_ASN1_BMPSTRING, ...) and its bytes as they are.
    struct NameEntry {
        std::string attribute;
        int type;
        std::string bytes;
    };
    // One more leaf for the server key, signed by the CA and valid now, with the subject's
    // entries in order and these dNSNames (bytes as they are), then IP 127.0.0.1, so that it
    // verifies for 127.0.0.1 whatever it names. Its files go away with the others; on failure
    // the file names are empty.
    Issued IssueOdd(const std::vector<NameEntry>& subject,
                    const std::vector<std::string>& dnsNames) const;
    // Points SSL_CERT_FILE at CaFile() for this process.
    void Trust() const;
    // One CA for the whole process, made and trusted (Trust()) on first use; never freed, so
    // that its files outlive every test. Check Ok() before use.
    static const TestCa& Shared();

    static constexpr const char* kHost = "quorvin.test";
    static constexpr const char* kOtherHost = "elsewhere.test";

private:
    bool Make();

    bool ok_ = false;
    std::string why_;
    std::string folder_;
    std::string caFile_;
    std::vector<Issued> issued_;
    std::shared_ptr<X509> ca_;
    std::shared_ptr<EVP_PKEY> caKey_;
    std::shared_ptr<EVP_PKEY> serverKey_;
    // IssueOdd adds to these on a const CA (Shared() is one).
    mutable std::vector<std::string> files_;
    mutable long oddSerial_ = 1000;
};
