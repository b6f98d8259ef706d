// Consent to an unverified certificate: what it holds for, and over loopback TLS that every
// problem is shown and that RAW consent for one Host's name does not carry to another's.
#include "certificateconsent.h"

#include "exchangejob.h"
#include "exchangestatus.h"
#include "testca.h"
#include "tlsserver.h"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order matters, because these vectors are compared whole with the errors a real handshake
// reports further down: self-signed first, then the name mismatch.
const std::vector<int> kSelfSignedElsewhere = {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT,
                                               X509_V_ERR_HOSTNAME_MISMATCH};

// One consent is stored, and each row after the first changes a single part of it: name,
// fingerprint, problems, port or address. Any one difference is enough to refuse. The row with
// fewer problems shows that the list must match exactly, so a subset of what was accepted does not
// hold either.
TEST(CertificateConsentTest, HoldsOnlyForWhatWasShown) {
    CertificateConsent consent;
    consent.Accept("127.0.0.1", 8443, "a.test", "AA:BB", kSelfSignedElsewhere);
    const struct {
        const char* name;
        std::string address;
        unsigned short port;
        AcceptedCertificate shown;
        bool holds;
    } rows[] = {
        {"the same", "127.0.0.1", 8443, {"a.test", "AA:BB", kSelfSignedElsewhere}, true},
        {"another name", "127.0.0.1", 8443, {"bank.test", "AA:BB", kSelfSignedElsewhere}, false},
        {"another certificate",
         "127.0.0.1",
         8443,
         {"a.test", "CC:DD", kSelfSignedElsewhere},
         false},
        {"fewer problems",
         "127.0.0.1",
         8443,
         {"a.test", "AA:BB", {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT}},
         false},
        {"another port", "127.0.0.1", 9443, {"a.test", "AA:BB", kSelfSignedElsewhere}, false},
        {"another address", "127.0.0.2", 8443, {"a.test", "AA:BB", kSelfSignedElsewhere}, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(consent.Holds(row.address, row.port, row.shown), row.holds) << row.name;
    }
}

TEST(CertificateConsentTest, AJobGetsTheConsentsAtItsAddressAndPortAlone) {
    CertificateConsent consent;
    consent.Accept("127.0.0.1", 8443, "a.test", "AA:BB", kSelfSignedElsewhere);
    consent.Accept("127.0.0.1", 8443, "b.test", "AA:BB", kSelfSignedElsewhere);
    // Given twice, kept once.
    consent.Accept("127.0.0.1", 8443, "b.test", "AA:BB", kSelfSignedElsewhere);
    consent.Accept("127.0.0.1", 9443, "c.test", "EE:FF", kSelfSignedElsewhere);

    ExchangeJob there;
    there.host = "127.0.0.1";
    there.port = 8443;
    consent.ApplyTo(&there);
    EXPECT_TRUE(there.acceptUnverified);
    // The accepted entries come in the order they were given, and the repeated b.test adds no
    // third one.
    EXPECT_EQ(there.accepted,
              (std::vector<AcceptedCertificate>{{"a.test", "AA:BB", kSelfSignedElsewhere},
                                                {"b.test", "AA:BB", kSelfSignedElsewhere}}));

    ExchangeJob elsewhere;
    elsewhere.host = "127.0.0.2";
    elsewhere.port = 8443;
    consent.ApplyTo(&elsewhere);
    // With no consent at the address, the job keeps refusing unverified certificates and its list
    // stays empty.
    EXPECT_FALSE(elsewhere.acceptUnverified);
    EXPECT_TRUE(elsewhere.accepted.empty());
}

// A self-signed certificate (for quorvin.test) met under RAW with Host: a.test and then
// bank.test, at the same address and port.
TEST(CertificateConsentTest, RawConsentForOneHostDoesNotCarryToAnother) {
    ASSERT_TRUE(TestCa::Shared().Ok()) << TestCa::Shared().Why();
    const TestCa::Issued& issued = TestCa::Shared().Get(TestCa::kSelfSigned);
    TlsServer server(issued.certificateFile, issued.keyFile);
    ASSERT_TRUE(server.Ok()) << server.Why();
    server.Handshake().ReadRequest().Send(kAnswer).Close();
    // Three connections, one for each run below. Request(0), Request(1) and Request(2) are what
    // the server read on them, in the same order.
    server.Start(3);
    // The Host header carries the port too, yet the name shown for consent below is a.test alone.
    const auto request = [&server](const std::string& host) {
        return "GET / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(server.Port()) + "\r\n\r\n";
    };
    CertificateConsent consent;
    // The consent is captured by reference and applied just before each run, so a job carries
    // whatever has been accepted by then: nothing for the first, a.test for the two after it.
    const auto runRaw = [&consent](Job& job) {
        job.job.raw = true;
        job.job.tls = true;
        consent.ApplyTo(&job.job);
        return job.Run();
    };

    // Asked first: both problems found and named, nothing sent.
    Job asked(server.Port(), request("a.test"));
    EXPECT_EQ(runRaw(asked), 0);
    EXPECT_EQ(asked.report.failure, ExchangeFailure::Unverified);
    // Kept for the last step, where the fingerprint has to be the same one again.
    const AcceptedCertificate shown = ShownCertificate(asked.report);
    EXPECT_EQ(shown.name, "a.test");
    EXPECT_EQ(shown.errors, kSelfSignedElsewhere);
    EXPECT_FALSE(shown.fingerprint.empty());
    EXPECT_EQ(CertificateProblemText(asked.report.tlsInfo),
              "발급자를 알 수 없거나 자체 서명된 인증서, 인증서의 이름이 주소와 맞지 않음");
    // An empty request shows that the run stopped after the certificate was seen and before any
    // request bytes went out.
    EXPECT_EQ(server.Request(0), "");

    // Yes for a.test: the same request goes out.
    consent.Accept(asked.job, asked.report);
    Job sent(server.Port(), request("a.test"));
    EXPECT_EQ(runRaw(sent), 1);
    EXPECT_EQ(sent.report.failure, ExchangeFailure::None);
    EXPECT_EQ(server.Request(1), request("a.test"));

    // The same certificate with the same problems for bank.test: not sent, to be asked again.
    Job other(server.Port(), request("bank.test"));
    // The address and port match, so the a.test consent does reach this job, but the name taken
    // from its Host header is bank.test and the entry does not fit.
    EXPECT_EQ(runRaw(other), 0);
    EXPECT_EQ(other.report.failure, ExchangeFailure::Unverified);
    // Set because the job had accepted certificates and the one it met matched none of them.
    EXPECT_TRUE(other.report.unlikeAccepted);
    // The fingerprint and the problems equal those accepted for a.test, which leaves the name as
    // the only reason for the refusal.
    EXPECT_EQ(ShownCertificate(other.report).fingerprint, shown.fingerprint);
    EXPECT_EQ(ShownCertificate(other.report).errors, kSelfSignedElsewhere);
    EXPECT_EQ(server.Request(2), "");
}

} // namespace
