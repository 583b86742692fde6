#include "TestSupport/NodePeer.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

constexpr const char* listeningLine = "Listening on ";

std::string answerBody(const httplib::Result& result, const std::string& path) {
    if (!result || result->status != 200) {
        ADD_FAILURE() << "the peer's " << path << " answered "
                      << (result ? std::to_string(result->status)
                                 : httplib::to_string(result.error()));
        return {};
    }
    return result->body;
}

}  // namespace

NodePeer::NodePeer(const std::string& script, std::vector<std::string> arguments,
                   bool withModules) {
    const std::filesystem::path node = VELTRA_NODE_PATH;
    const std::filesystem::path modules = VELTRA_PEER_MODULES;
    if (!std::filesystem::exists(node) || (withModules && !std::filesystem::exists(modules))) {
        ADD_FAILURE() << "Node.js (" << node << ") or the peers' npm packages (" << modules
                      << ") are missing: run scripts/setup";
        return;
    }
    if (withModules)
        arguments.insert(arguments.begin(), modules.string());
    arguments.insert(arguments.begin(),
                     (std::filesystem::path(VELTRA_PEER_SCRIPTS) / script).string());
    process_ = std::make_unique<ProgramProcess>(node, arguments);
    if (!process_->waitForOutput(listeningLine, startLimit))
        return;
    // One write holds the line; the pipe may still hand it over in two reads.
    std::string output = process_->output();
    const auto start = output.find(listeningLine) + std::string_view(listeningLine).size();
    for (int tries = 0; output.find('\n', start) == std::string::npos && tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds{10});
        output = process_->output();
    }
    origin_ = output.substr(start, output.find('\n', start) - start);
}

NodePeer::~NodePeer() {
    if (!process_)
        return;
    process_->signal(SIGTERM);
    process_->wait(std::chrono::seconds{10});
}

std::unique_ptr<NodePeer> NodePeer::openIDProvider(const std::string& clientID,
                                                   const std::string& redirectURI) {
    return std::make_unique<NodePeer>("oidc-provider.mjs",
                                      std::vector<std::string>{clientID, redirectURI}, true);
}

std::unique_ptr<NodePeer> NodePeer::httpOrigin() {
    return std::make_unique<NodePeer>("http-origin.mjs", std::vector<std::string>{}, false);
}

std::string NodePeer::get(const std::string& path) const {
    httplib::Client client(origin_);
    return answerBody(client.Get(path), path);
}

std::string NodePeer::post(const std::string& path, const std::string& body) const {
    httplib::Client client(origin_);
    return answerBody(client.Post(path, body, "text/plain"), path);
}

std::vector<std::string> NodePeer::events() const {
    std::vector<std::string> lines;
    std::istringstream text(get("/qx-control/events"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

int NodePeer::count(const std::string& event) const {
    const auto all = events();
    return static_cast<int>(std::count(all.begin(), all.end(), event));
}
