#pragma once
// The page proxy's certificate authority: made in memory for one run of the process and never
// written anywhere, it issues the certificate that the proxy shows the browser for each https
// host of a served page, so that the proxy can read the page's requests inside their TLS tunnel.
//
// Every certificate it issues carries one key of this run, and the browser is told to trust
// that key ("--ignore-certificate-errors-spki-list"), not the authority's: the browser trusts a
// chain that merely contains a listed key, checking neither signatures nor names. A listed
// authority would let anyone who has seen its certificate vouch for any site to every page of
// the browser; a listed server key must be proven in each handshake, and only this process
// holds it. For the same reason only server certificates of $VELTRA_EXTRA_CA_CERTS, never its
// authorities, join the switch. Any thread.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/Mutex.h"

using SSL_CTX = struct ssl_ctx_st;
using EVP_PKEY = struct evp_pkey_st;
using X509 = struct x509_st;

namespace webpage {

class ProxyAuthority {
  public:
    static ProxyAuthority& shared();

    // The base64 SHA-256 of the SubjectPublicKeyInfo that every issued certificate carries.
    const std::string& trustedKeyHash() const { return trustedKeyHash_; }
    // A TLS server context that shows a certificate for `host` (a name or an address), made
    // once per host.
    std::shared_ptr<SSL_CTX> serverContextFor(const std::string& host);
    // The certificate issued for `host`, as PEM.
    std::string certificateFor(const std::string& host);
    // The authority's certificate, as PEM.
    std::string authorityCertificate() const;

    ProxyAuthority(const ProxyAuthority&) = delete;
    ProxyAuthority& operator=(const ProxyAuthority&) = delete;
    ProxyAuthority();
    ~ProxyAuthority();

  private:
    struct Issued;
    std::shared_ptr<Issued> issuedFor(const std::string& host);

    const std::shared_ptr<EVP_PKEY> authorityKey_;
    const std::shared_ptr<X509> authority_;
    const std::shared_ptr<EVP_PKEY> serverKey_;
    const std::string trustedKeyHash_;
    veltra::Mutex mutex_;
    std::map<std::string, std::shared_ptr<Issued>> issued_ GUARDED_BY(mutex_);
};

// The base64 SHA-256 hashes of the keys of the server certificates in a PEM file (those that are
// no authority); nothing for a file that cannot be read.
std::vector<std::string> serverKeyHashesIn(const std::filesystem::path& file);

// The browser's switch that trusts the proxy's key and the server certificates of
// $VELTRA_EXTRA_CA_CERTS.
std::string certificateTrustSwitch(const ProxyAuthority& authority);

}  // namespace webpage
