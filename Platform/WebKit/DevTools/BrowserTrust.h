#pragma once
// What the browsers this process launches trust besides the system's authorities. Each browser
// reads its user's certificate database ($HOME/.pki/nssdb, HOME being inside its profile), which
// is written for it before it starts and goes with its profile: the page proxy's authority of
// this run, and the certificates of $VELTRA_EXTRA_CA_CERTS, as real anchors the browser checks
// a whole chain and its name against (an authority as an authority; a server certificate as a
// trusted peer, good for its own names only). No switch tells the browser to overlook an error.

#include <filesystem>
#include <string>
#include <vector>

namespace webpage {

struct TrustAnchor {
    std::vector<unsigned char> der;
    // An authority vouches for others; a server certificate only for itself.
    bool authority = false;
};

// The certificates of a PEM file; nothing for a file that cannot be read.
std::vector<TrustAnchor> trustAnchorsIn(const std::filesystem::path& file);
// The anchors a browser of this process trusts now: the page proxy's authority and those of
// $VELTRA_EXTRA_CA_CERTS.
std::vector<TrustAnchor> browserTrustAnchors();
// Writes a new certificate database into `home` holding `anchors` (certificates only: no key
// is ever written). Throws std::runtime_error when it cannot.
void writeBrowserTrust(const std::filesystem::path& home, const std::vector<TrustAnchor>& anchors);

}  // namespace webpage
