/*
 * Writes the certificate database that makes a launched browser accept certificates beyond the
 * system's. PEM text is read with OpenSSL into DER bytes and a flag that tells an authority from a
 * plain server certificate; browserTrustAnchors() gathers these from the page proxy and from the
 * file an environment variable names. writeBrowserTrust() stores them with NSS and turns the flag
 * into a trust setting. It holds one lock for the whole process from before the database is opened
 * until after it is closed.
 */
#include "Platform/WebKit/DevTools/BrowserTrust.h"

#include <cert.h>
#include <certdb.h>
#include <nss.h>
#include <pk11pub.h>
#include <prerror.h>

#include <openssl/pem.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Security/OpenSSLHandles.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/WebKit/DevTools/ProxyAuthority.h"

namespace fs = std::filesystem;

namespace webpage {

namespace {

std::vector<unsigned char> derOf(X509* certificate) {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates the buffer itself, which is then ours to release
    // with OPENSSL_free.
    const int length = i2d_X509(certificate, &der);
    if (length <= 0)
        return {};
    std::vector<unsigned char> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

std::vector<TrustAnchor> anchorsOf(BIO* input) {
    std::vector<TrustAnchor> anchors;
    // Reading stops at the first null, be it the end of the input or a block that does not parse;
    // the certificates read up to there are kept.
    while (openssl::Certificate certificate{PEM_read_bio_X509(input, nullptr, nullptr, nullptr)}) {
        // X509_check_ca: 0 for a certificate that is no authority.
        anchors.push_back({derOf(certificate.get()), X509_check_ca(certificate.get()) != 0});
    }
    return anchors;
}

// PR_GetError() gives the thread's latest error, so this is to be called straight after the
// failing call. The message is built before unwinding closes the NSS objects.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(
        fmt::format("the browser's certificate database: {} (NSS error {})", what, PR_GetError()));
}

}  // namespace

std::vector<TrustAnchor> trustAnchorsIn(const fs::path& file) {
    const openssl::Bio input(BIO_new_file(file.c_str(), "r"));
    return input ? anchorsOf(input.get()) : std::vector<TrustAnchor>();
}

std::vector<TrustAnchor> browserTrustAnchors() {
    const std::string authority = ProxyAuthority::shared().authorityCertificate();
    // The BIO reads the string's own memory without copying it, so authority must outlive input.
    const openssl::Bio input(BIO_new_mem_buf(authority.data(), static_cast<int>(authority.size())));
    auto anchors = anchorsOf(input.get());
    if (const char* extra =
            std::getenv(URLSessionConfiguration::processCertificateAuthoritiesVariable);
        extra && *extra) {
        for (auto& anchor : trustAnchorsIn(extra))
            anchors.push_back(std::move(anchor));
    }
    return anchors;
}

void writeBrowserTrust(const fs::path& home, const std::vector<TrustAnchor>& anchors) {
    const fs::path folder = home / ".pki" / "nssdb";
    // These calls throw filesystem_error, which is a std::runtime_error, as the header promises.
    fs::create_directories(folder);
    fs::permissions(home / ".pki", fs::perms::owner_all, fs::perm_options::replace);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    // The library's internal slot is the process's one database at a time.
    static veltra::Mutex mutex;
    veltra::MutexLock lock(mutex);
    // The sql: prefix picks NSS's SQLite database format.
    const std::string directory = "sql:" + folder.string();
    NSSInitContext* context = NSS_InitContext(directory.c_str(), "", "", "", nullptr,
                                              NSS_INIT_NOROOTINIT | NSS_INIT_OPTIMIZESPACE);
    if (!context)
        fail("cannot open " + folder.string());
    // Declaration order matters: the slot is released first, then the context is shut down, then
    // the lock is let go. NSS cannot shut down fully while a slot is still held.
    const std::unique_ptr<NSSInitContext, decltype(&NSS_ShutdownContext)> opened(
        context, NSS_ShutdownContext);
    const std::unique_ptr<PK11SlotInfo, decltype(&PK11_FreeSlot)> slot(PK11_GetInternalKeySlot(),
                                                                       PK11_FreeSlot);
    if (!slot)
        fail("no internal slot");
    // A database without a password, as the browser opens it.
    if (PK11_NeedUserInit(slot.get()) && PK11_InitPin(slot.get(), "", "") != SECSuccess)
        fail("cannot initialise it");
    int number = 0;
    for (const auto& anchor : anchors) {
        // The item only points at the anchor's bytes; the PR_TRUE below makes NSS take a copy.
        SECItem item{siDERCertBuffer, const_cast<unsigned char*>(anchor.der.data()),
                     static_cast<unsigned int>(anchor.der.size())};
        const std::unique_ptr<CERTCertificate, decltype(&CERT_DestroyCertificate)> certificate(
            CERT_NewTempCertificate(CERT_GetDefaultCertDB(), &item, nullptr, PR_FALSE, PR_TRUE),
            CERT_DestroyCertificate);
        if (!certificate)
            fail("cannot read a certificate");
        // Numbered from 1, so two anchors become veltra-1 and veltra-2.
        const std::string nickname = fmt::format("veltra-{}", ++number);
        if (PK11_ImportCert(slot.get(), certificate.get(), CK_INVALID_HANDLE, nickname.c_str(),
                            PR_FALSE) != SECSuccess)
            fail("cannot add a certificate");
        // "C": an authority for TLS servers; "P": a trusted peer, itself the anchor.
        CERTCertTrust trust{};
        // The fields between the commas are TLS, mail and code signing; the last two stay empty,
        // so the certificate counts for TLS alone.
        if (CERT_DecodeTrustString(&trust, anchor.authority ? "C,," : "P,,") != SECSuccess ||
            CERT_ChangeCertTrust(CERT_GetDefaultCertDB(), certificate.get(), &trust) != SECSuccess)
            fail("cannot trust a certificate");
    }
}

}  // namespace webpage
