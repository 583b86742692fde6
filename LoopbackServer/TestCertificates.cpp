/*
 * Makes a throwaway authority and a certificate for localhost signed by it, and writes both with
 * the server's key as PEM files into a given directory. The constructor does this work in the
 * order signing needs: the authority's key and certificate must exist before the server's
 * certificate can be made. OpenSSL results go through check(), so a failure throws out of the
 * constructor, though files written before it stay on disk.
 */
#include "LoopbackServer/TestCertificates.h"

#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Platform/Security/OpenSSLHandles.h"

namespace fs = std::filesystem;

namespace {

using KeyPtr = openssl::PKey;
using CertificatePtr = openssl::Certificate;
using BioPtr = openssl::Bio;
using BignumPtr = openssl::BigNumber;
using ExtensionPtr = openssl::Extension;

void check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(std::string("TestCertificates: ") + what + " failed");
}

KeyPtr makeKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    // The context lets "hash" and "keyid" be worked out from the certificate and its issuer, so
    // the public key must be set before this is called. X509_add_ext stores a copy, so the
    // extension made here is still freed on return; -1 appends it.
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension && X509_add_ext(certificate, extension.get(), -1) == 1, "X509_add_ext");
}

struct Subject {
    const char* commonName;
    bool isAuthority;
};

// Signed by `issuer` with `issuerKey`; self-signed when `issuer` is null.
CertificatePtr makeCertificate(const Subject& subject, EVP_PKEY* key, X509* issuer,
                               EVP_PKEY* issuerKey) {
    CertificatePtr certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    X509* cert = certificate.get();
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    check(X509_set_version(cert, 2) == 1, "X509_set_version");

    // At most 63 random bits keep the serial from being negative and within eight bytes, and make
    // a clash between runs unlikely.
    BignumPtr serial(BN_new());
    check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert)) != nullptr,
          "serial number");
    // An hour of slack on both sides of real time keeps clock skew out of the tests.
    check(X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
              X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600) != nullptr,
          "validity");
    check(X509_set_pubkey(cert, key) == 1, "X509_set_pubkey");

    // The name still belongs to the certificate, so entries are added in place. It must be
    // complete before the issuer name is set below, since a self-signed certificate copies its
    // own.
    X509_NAME* name = X509_get_subject_name(cert);
    check(X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Veltra Tests"), -1, -1,
                                     0) == 1 &&
              X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(subject.commonName),
                                         -1, -1, 0) == 1,
          "subject name");
    X509* signer = issuer ? issuer : cert;
    check(X509_set_issuer_name(cert, X509_get_subject_name(signer)) == 1, "issuer name");

    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (subject.isAuthority) {
        // pathlen:0 lets this authority sign end certificates but no further authorities.
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        // keyid:always fails unless the issuer has a subject key identifier; the authority got one
        // when this same function made it.
        addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    }
    // Signing comes last because the signature covers the fields set above. X509_sign returns the
    // signature's size, hence the test for more than 0.
    check(X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "X509_sign");
    return certificate;
}

BioPtr openForWriting(const fs::path& path) {
    BioPtr bio(BIO_new_file(path.c_str(), "w"));
    check(bio != nullptr, "BIO_new_file");
    return bio;
}

void writeCertificate(const fs::path& path, X509* certificate) {
    auto bio = openForWriting(path);
    check(PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM_write_bio_X509");
}

void writeKey(const fs::path& path, EVP_PKEY* key) {
    auto bio = openForWriting(path);
    ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "PEM_write_bio_PrivateKey");
}

}  // namespace

TestCertificates::TestCertificates(const fs::path& directory)
    : caPath_(directory / "ca.pem"),
      certificatePath_(directory / "server.pem"),
      keyPath_(directory / "server-key.pem") {
    // The authority's key is not written out and goes away with the constructor, so this authority
    // signs nothing later. The directory must already exist, as opening a file does not create it.
    KeyPtr authorityKey = makeKey();
    CertificatePtr authority =
        makeCertificate({"Veltra Test Authority", true}, authorityKey.get(), nullptr, nullptr);
    KeyPtr serverKey = makeKey();
    CertificatePtr server =
        makeCertificate({"localhost", false}, serverKey.get(), authority.get(), authorityKey.get());
    writeCertificate(caPath_, authority.get());
    writeCertificate(certificatePath_, server.get());
    writeKey(keyPath_, serverKey.get());
}

std::string TestCertificates::certificateAuthorityPEM() const {
    // Reads the file anew on each call; one that cannot be opened gives an empty string.
    std::ifstream in(caPath_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
