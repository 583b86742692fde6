#pragma once
// Owning handles of OpenSSL objects, each freed with the library's own function, for the few
// files that call OpenSSL directly (ID token signatures, test certificates and keys, the page
// proxy's TLS sessions).

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <optional>
#include <vector>

namespace openssl {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* pointer) const { Free(pointer); }
};
template <class T, void (*Free)(T*)>
using Handle = std::unique_ptr<T, Deleter<T, Free>>;

using PKey = Handle<EVP_PKEY, EVP_PKEY_free>;
using PKeyContext = Handle<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using DigestContext = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;
using BigNumber = Handle<BIGNUM, BN_free>;
using ParamBuilder = Handle<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>;
using Params = Handle<OSSL_PARAM, OSSL_PARAM_free>;
using ECDSASignature = Handle<ECDSA_SIG, ECDSA_SIG_free>;
using Certificate = Handle<X509, X509_free>;
using Bio = Handle<BIO, BIO_free_all>;
using Extension = Handle<X509_EXTENSION, X509_EXTENSION_free>;
using Store = Handle<X509_STORE, X509_STORE_free>;
using TLSContext = Handle<SSL_CTX, SSL_CTX_free>;
using TLSSession = Handle<SSL, SSL_free>;

// A big-endian unsigned number.
inline BigNumber bigNumber(const unsigned char* bytes, std::size_t size) {
    return BigNumber(BN_bin2bn(bytes, static_cast<int>(size), nullptr));
}

// The big-endian bytes of a key's number parameter (OSSL_PKEY_PARAM_RSA_N, ...); nothing when the
// key has none.
inline std::optional<std::vector<unsigned char>> numberParameter(const EVP_PKEY* key,
                                                                 const char* name) {
    BIGNUM* raw = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &raw) != 1)
        return std::nullopt;
    const BigNumber number(raw);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(BN_num_bytes(number.get())));
    BN_bn2bin(number.get(), bytes.data());
    return bytes;
}

}  // namespace openssl
