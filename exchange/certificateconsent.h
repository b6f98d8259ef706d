// The user's consent to send to certificates that failed verification, until the program ends.
//
// - Consent is given to one certificate (its fingerprint) with every problem shown with it, at
//   the address and port it was reached at, for the name it was checked against: the address,
//   or under RAW the request's Host.
// - A job to that address and port may go past a failed verification, but only to a
//   certificate given consent there with the same name and problems; the exchange checks that
//   (ExchangeJob::accepted) and stops before sending at any other, so that the window asks again.
// - Consent at one address and port says nothing for another.
#pragma once

#include "exchange.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CertificateConsent {
public:
    void Accept(const std::string& address, unsigned short port, const std::string& checkedName,
                const std::string& fingerprint, const std::vector<int>& errors);
    // Consent to the certificate the report's handshake met for the job.
    void Accept(const ExchangeJob& job, const ExchangeReport& report);
    // Whether that certificate has consent there for that name and those problems.
    bool Holds(const std::string& address, unsigned short port,
               const AcceptedCertificate& shown) const;
    // Gives the job the consents at its address and port; leaves it alone when there are none.
    void ApplyTo(ExchangeJob* job) const;

private:
    std::map<std::pair<std::string, unsigned short>, std::vector<AcceptedCertificate>> m_accepted;
};
