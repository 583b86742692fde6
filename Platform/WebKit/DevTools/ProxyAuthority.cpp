/*
 * Makes a self-signed P-256 authority when constructed and signs one server certificate for a host
 * when it is first asked for. Both serverContextFor() and certificateFor() go through issuedFor(),
 * which looks the host up under the mutex, signs outside it and looks again before storing. The
 * map and the recency list share that mutex and must change together, since each map entry holds
 * an iterator into the list. The issued certificates share one server key, so a new host costs a
 * signature but no new key.
 */
#include "Platform/WebKit/DevTools/ProxyAuthority.h"

#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <stdexcept>

#include <fmt/format.h>

#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/Security/OpenSSLHandles.h"

namespace webpage {

namespace {

// Turns OpenSSL's return codes into exceptions. The functions here hold what they make in owning
// handles, so a throw halfway frees it.
void require(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("the page proxy's authority: ") + what + " failed");
}

std::shared_ptr<EVP_PKEY> newKey() {
    // shared_ptr runs its deleter even for a null pointer; EVP_PKEY_free accepts null, so a failed
    // generation still reaches the check below.
    std::shared_ptr<EVP_PKEY> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    require(key != nullptr, "making a key");
    return key;
}

void addName(X509_NAME* name, const char* field, const std::string& value) {
    // The first -1 has the length measured up to the terminating zero; the last two arguments
    // append the entry as a name component of its own.
    require(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value.c_str()), -1,
                                       -1, 0) == 1,
            "naming a certificate");
}

void extend(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    // The context tells the extension code whose keys to read: "hash" digests the key of
    // `certificate`, and "keyid" copies the key identifier of `issuer`. So the certificate's key
    // must be set before this runs, and the issuer must already carry its identifier.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const openssl::Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()));
    require(extension != nullptr, "an extension");
    // X509_add_ext stores a copy, so the handle still frees its own extension.
    require(X509_add_ext(certificate, extension.get(), -1) == 1, "adding an extension");
}

// A certificate of `key` named `commonName` (and `host`, when given), signed by `signerKey` as
// `issuer` (itself when null).
std::shared_ptr<X509> issue(const std::string& commonName, EVP_PKEY* key, X509* issuer,
                            EVP_PKEY* signerKey, long days, const std::string& host = {}) {
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    require(certificate != nullptr, "a certificate");
    X509* made = certificate.get();
    // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
    require(X509_set_version(made, 2) == 1, "a certificate's version");
    const openssl::BigNumber serial(BN_new());
    // 127 random bits fit in 16 bytes with the sign bit clear, so the serial number stays
    // positive, and two certificates are most unlikely to share one.
    require(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
                BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(made)) != nullptr,
            "a serial number");
    // A day before now: a clock a little behind the process's still accepts it.
    require(X509_gmtime_adj(X509_getm_notBefore(made), -24 * 3600) != nullptr &&
                X509_gmtime_adj(X509_getm_notAfter(made), days * 24 * 3600) != nullptr,
            "a validity");
    require(X509_set_pubkey(made, key) == 1, "a certificate's key");
    X509_NAME* subject = X509_get_subject_name(made);
    addName(subject, "O", "Veltra web view proxy (this run only)");
    addName(subject, "CN", commonName);
    // A self-signed certificate takes its own subject as issuer, so the subject's names must be
    // filled in before this copy.
    require(X509_set_issuer_name(made, X509_get_subject_name(issuer ? issuer : made)) == 1,
            "an issuer");
    X509* signer = issuer ? issuer : made;
    extend(made, signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        extend(made, signer, NID_authority_key_identifier, "keyid:always");
        extend(made, signer, NID_basic_constraints, "critical,CA:FALSE");
        extend(made, signer, NID_key_usage, "critical,digitalSignature");
        extend(made, signer, NID_ext_key_usage, "serverAuth");
        if (!host.empty())
            extend(made, signer, NID_subject_alt_name, (isIPAddress(host) ? "IP:" : "DNS:") + host);
    } else {
        // A path length of 0 lets the authority sign server certificates but no further authority
        // below it.
        extend(made, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        extend(made, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers the fields and extensions set above; a
    // change after it would make the certificate invalid. The call returns the signature's size,
    // hence the test for more than 0.
    require(X509_sign(made, signerKey, EVP_sha256()) > 0, "signing a certificate");
    return certificate;
}

std::string pemOf(X509* certificate) {
    const openssl::Bio memory(BIO_new(BIO_s_mem()));
    require(memory && PEM_write_bio_X509(memory.get(), certificate) == 1, "writing a certificate");
    char* data = nullptr;
    // `data` points into the memory BIO, so the text is copied out before the BIO is freed on
    // return.
    const long length = BIO_get_mem_data(memory.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// A name no other run's authority has, so that a browser given two never takes one for the
// other.
std::string authorityName() {
    unsigned char bytes[8];
    require(RAND_bytes(bytes, sizeof bytes) == 1, "a name");
    std::string name = "Veltra web view proxy authority ";
    // Eight bytes become 16 hexadecimal digits, which with the 32 characters before them make a
    // name of 48, within the 64 a common name may have.
    for (unsigned char byte : bytes)
        name += fmt::format("{:02x}", byte);
    return name;
}

}  // namespace

// Both members are shared, so a tunnel that holds a context keeps it after the cache has dropped
// the host.
struct ProxyAuthority::Issued {
    std::shared_ptr<X509> certificate;
    std::shared_ptr<SSL_CTX> context;
};

ProxyAuthority& ProxyAuthority::shared() {
    static NoDestructor<ProxyAuthority> authority;  // the browser trusts it until the end
    return *authority;
}

// Members are initialised in the order the class declares them, not the order written here: the
// authority's key must stay declared before the certificate that it names and signs.
ProxyAuthority::ProxyAuthority()
    : authorityKey_(newKey()),
      authority_(issue(authorityName(), authorityKey_.get(), nullptr, authorityKey_.get(), 30)),
      serverKey_(newKey()) {}

ProxyAuthority::~ProxyAuthority() = default;

std::shared_ptr<ProxyAuthority::Issued> ProxyAuthority::issuedFor(const std::string& host) {
    {
        veltra::MutexLock lock(mutex_);
        if (auto found = issued_.find(host); found != issued_.end()) {
            // splice() moves the list node without copying it, so the iterator stored in the map
            // stays valid.
            recent_.splice(recent_.begin(), recent_, found->second.second);
            return found->second.first;
        }
    }
    // Made outside the lock: a slow signature holds up no other host.
    auto made = std::make_shared<Issued>();
    made->certificate =
        issue(host, serverKey_.get(), authority_.get(), authorityKey_.get(), 30, host);
    made->context.reset(SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    SSL_CTX* context = made->context.get();
    // The context takes its own references to the certificate and key. The last call confirms that
    // the two belong together, so a mismatch shows here and not in a handshake.
    require(context && SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
                SSL_CTX_use_certificate(context, made->certificate.get()) == 1 &&
                SSL_CTX_use_PrivateKey(context, serverKey_.get()) == 1 &&
                SSL_CTX_check_private_key(context) == 1,
            "a TLS context");
    // One connection a session: nothing of it outlives its connection.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // TLS 1.3 tickets are not governed by the cache mode, so they are turned off separately.
    SSL_CTX_set_num_tickets(context, 0);
    veltra::MutexLock lock(mutex_);
    // Another thread may have issued for the same host while the lock was free. The first one
    // stored wins and this one is dropped, so the callers share one certificate.
    if (auto found = issued_.find(host); found != issued_.end())
        return found->second.first;
    // The list entry goes in first because the map entry needs its iterator.
    recent_.push_front(host);
    issued_.emplace(host, std::make_pair(made, recent_.begin()));
    // With 256 hosts kept, a 257th pushes out the one at the back; the new host stands at the
    // front and is not the one to go. The map is erased first, as its key is read from the list
    // node that pop_back() destroys.
    while (issued_.size() > keptHosts) {
        issued_.erase(recent_.back());
        recent_.pop_back();
    }
    return made;
}

std::shared_ptr<SSL_CTX> ProxyAuthority::serverContextFor(const std::string& host) {
    return issuedFor(host)->context;
}

std::string ProxyAuthority::certificateFor(const std::string& host) {
    // The temporary from issuedFor() lives until the full expression ends, so the raw certificate
    // pointer holds throughout pemOf().
    return pemOf(issuedFor(host)->certificate.get());
}

std::string ProxyAuthority::authorityCertificate() const {
    return pemOf(authority_.get());
}

std::size_t ProxyAuthority::keptCount() const {
    veltra::MutexLock lock(mutex_);
    return issued_.size();
}

// A plain lookup: unlike issuedFor(), it does not count as a use and leaves the order of eviction
// alone.
bool ProxyAuthority::keeps(const std::string& host) const {
    veltra::MutexLock lock(mutex_);
    return issued_.contains(host);
}

}  // namespace webpage
