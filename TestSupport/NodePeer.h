#pragma once
// A server we did not write, on loopback, for the tests labelled "peer": a script of
// TestSupport/Peers run by the Node.js and with the npm packages that scripts/setup installed
// (the certified OpenID Connect provider, Node's own http module as an origin). It is listening
// when the constructor returns, or the test has failed with what the script said; it ends with
// the object.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport/ProgramProcess.h"

class NodePeer {
  public:
    static constexpr std::chrono::seconds startLimit{60};

    // `script` is a file name in TestSupport/Peers; the npm packages' folder comes first among
    // its arguments when `withModules`.
    NodePeer(const std::string& script, std::vector<std::string> arguments, bool withModules);
    ~NodePeer();
    NodePeer(const NodePeer&) = delete;
    NodePeer& operator=(const NodePeer&) = delete;

    // The certified provider, for the client `clientID` redirecting to `redirectURI`.
    static std::unique_ptr<NodePeer> openIDProvider(const std::string& clientID,
                                                    const std::string& redirectURI);
    // Node's http module serving http-origin.mjs's routes.
    static std::unique_ptr<NodePeer> httpOrigin();

    bool listening() const { return !origin_.empty(); }
    // "http://127.0.0.1:PORT"; empty when it did not start.
    const std::string& origin() const { return origin_; }
    std::string url(const std::string& path) const { return origin_ + path; }
    // A request to the peer's own switches (/qx-control/...): the body of its answer, which must
    // be a 200 (else a test failure and an empty text).
    std::string get(const std::string& path) const;
    std::string post(const std::string& path, const std::string& body) const;
    std::string output() const { return process_->output(); }
    // The lines of the peer's record (/qx-control/events), in order, and how often one is there.
    std::vector<std::string> events() const;
    int count(const std::string& event) const;

  private:
    std::unique_ptr<ProgramProcess> process_;
    std::string origin_;
};
