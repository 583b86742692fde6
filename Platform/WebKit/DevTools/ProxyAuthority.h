#pragma once
// The page proxy's certificate authority: made in memory for one run of the process and never
// written anywhere, it issues the certificate that the proxy shows the browser for each https
// host of a served page, so that the proxy can read the page's requests inside their TLS tunnel.
//
// The browsers this process launches trust the authority's certificate as an anchor (see
// BrowserTrust.h), and so check every chain that leads to it, its signatures and the host's
// name, as any other. Its key and the key of the certificates it issues stay in this process's
// memory: a certificate the proxy shows (anyone may ask it for one) vouches for nobody else.
// Any thread.

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "Platform/Foundation/Mutex.h"

using SSL_CTX = struct ssl_ctx_st;
using EVP_PKEY = struct evp_pkey_st;
using X509 = struct x509_st;

namespace webpage {

class ProxyAuthority {
  public:
    // Hosts whose certificates are kept for the next tunnel; the oldest used goes first.
    static constexpr std::size_t keptHosts = 256;

    static ProxyAuthority& shared();

    // A TLS server context that shows a certificate for `host` (a name or an address).
    std::shared_ptr<SSL_CTX> serverContextFor(const std::string& host);
    // The certificate issued for `host`, as PEM.
    std::string certificateFor(const std::string& host);
    // The authority's certificate, as PEM.
    std::string authorityCertificate() const;
    // How many hosts' certificates are kept now.
    std::size_t keptCount() const;
    // Whether a certificate for `host` is kept now.
    bool keeps(const std::string& host) const;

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
    mutable veltra::Mutex mutex_;
    std::list<std::string> recent_ GUARDED_BY(mutex_);  // most recent first
    std::map<std::string, std::pair<std::shared_ptr<Issued>, std::list<std::string>::iterator>>
        issued_ GUARDED_BY(mutex_);
};

}  // namespace webpage
