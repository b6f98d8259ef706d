/*
 * Keeps accepted certificates in lists by address and port; the report form of Accept unpacks what
 * the handshake showed and hands it to the other, and ApplyTo copies one whole list into a job.
 */
#include "certificateconsent.h"

#include <algorithm>

void CertificateConsent::Accept(const std::string& address, unsigned short port,
                                const std::string& checkedName, const std::string& fingerprint,
                                const std::vector<int>& errors) {
    AcceptedCertificate shown{checkedName, fingerprint, errors};
    // Accepting the same certificate twice leaves one entry.
    if (!Holds(address, port, shown)) {
        m_accepted[{address, port}].push_back(std::move(shown));
    }
}

void CertificateConsent::Accept(const ExchangeJob& job, const ExchangeReport& report) {
    const AcceptedCertificate shown = ShownCertificate(report);
    Accept(job.host, job.port, shown.name, shown.fingerprint, shown.errors);
}

bool CertificateConsent::Holds(const std::string& address, unsigned short port,
                               const AcceptedCertificate& shown) const {
    // A look-up with [] would leave an empty list behind, and ApplyTo would then set
    // acceptUnverified where nothing was accepted.
    const auto found = m_accepted.find({address, port});
    return found != m_accepted.end() &&
           std::find(found->second.begin(), found->second.end(), shown) != found->second.end();
}

void CertificateConsent::ApplyTo(ExchangeJob* job) const {
    const auto found = m_accepted.find({job->host, job->port});
    if (found != m_accepted.end()) {
        job->acceptUnverified = true;
        job->accepted = found->second;
    }
}
