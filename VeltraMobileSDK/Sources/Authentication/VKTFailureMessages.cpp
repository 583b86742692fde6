#include "VeltraMobileSDK/Sources/Authentication/VKTFailureMessages.h"

#include "Platform/URLLoading/URLError.h"
#include "Platform/URLLoading/URLResponse.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationError.h"
#include "VeltraMobileSDK/Sources/Authentication/VKTAuthenticationSession.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/HTTP/VKTHTTPError.h"

namespace {

using Code = VKTAuthenticationError::Code;

// `error` and the errors under it, to a bounded depth.
template <class Matches>
const Error* firstInChain(const Error& error, Matches matches) {
    const Error* current = &error;
    ErrorPtr held;
    for (int depth = 0; current && depth < 8; ++depth) {
        if (matches(*current))
            return current;
        held = current->underlyingError();
        current = held.get();
    }
    return nullptr;
}

// The chain keeps its errors alive while `found` is used: the caller holds `error`.
const Error* urlLoadingFailure(const Error& error) {
    return firstInChain(
        error, [](const Error& candidate) { return candidate.domain() == NSURLErrorDomain; });
}

std::optional<URL> failingURL(const Error* failure) {
    if (!failure)
        return std::nullopt;
    const auto found = failure->userInfo().find(NSURLErrorFailingURLErrorKey);
    if (found == failure->userInfo().end())
        return std::nullopt;
    if (const auto* url = std::any_cast<URL>(&found->second))
        return *url;
    return std::nullopt;
}

std::string statedDescription(const Error& error) {
    const auto found = error.userInfo().find(NSLocalizedDescriptionKey);
    const auto* text =
        found == error.userInfo().end() ? nullptr : std::any_cast<std::string>(&found->second);
    return text ? *text : std::string();
}

// The failed refresh that `error` holds, unless it ended the session or was cancelled.
const Error* failedRefresh(const Error& error) {
    const auto* refresh = firstInChain(error, [](const Error& candidate) {
        return candidate.domain() == VKTAuthenticationError::errorDomain;
    });
    if (!refresh)
        return nullptr;
    const auto code = static_cast<Code>(refresh->code());
    return code == Code::sessionExpired || code == Code::cancelled ? nullptr : refresh;
}

}  // namespace

std::string VKTServerName(const URL& url) {
    std::string name = url.host().value_or(url.absoluteString());
    if (const auto port = url.port())
        name += ":" + std::to_string(*port);
    return name;
}

std::optional<std::string> VKTAnsweredMessage(const Error& error, const std::string& server) {
    const auto* answer = firstInChain(error, [](const Error& candidate) {
        return candidate.domain() == VKTHTTPError::errorDomain && candidate.code() >= 400;
    });
    if (!answer)
        return std::nullopt;
    const auto status = answer->code();
    const auto words = HTTPURLResponse::localizedString(static_cast<int>(status));
    // The server's own explanation (an OAuth error), when it gave one.
    const auto* http = dynamic_cast<const VKTHTTPError*>(answer);
    const auto failure = http ? http->failureCode() : std::nullopt;
    auto description = statedDescription(*answer);
    if (description == words)
        description.clear();
    if (description.empty() && failure)
        description = failure->rawValue;
    if (!description.empty())
        return VKTLocalizedFormat("%@ answered %d (%@): %@", {server, status, words, description});
    return VKTLocalizedFormat("%@ answered %d (%@).", {server, status, words});
}

std::optional<std::string> VKTRefreshFailureMessage(const Error& error,
                                                    const std::optional<URL>& provider) {
    const auto* refresh = failedRefresh(error);
    if (!refresh)
        return std::nullopt;
    const auto* loading = urlLoadingFailure(*refresh);
    const auto at = failingURL(loading) ? failingURL(loading) : provider;
    // "The sign-in server host:port", or without its name when nothing names it.
    const std::string server =
        at ? VKTLocalizedFormat("The sign-in server %@", {VKTServerName(*at)})
           : VKTLocalizedString("The sign-in server");
    const auto code = static_cast<Code>(refresh->code());
    if (loading)
        return VKTLocalizedFormat("%@ cannot be reached: %@",
                                  {server, loading->localizedDescription()});
    if (auto answered = VKTAnsweredMessage(*refresh, server))
        return answered;
    const auto reason = refresh->localizedDescription();
    if (code == Code::authorizationFailed)
        return VKTLocalizedFormat("%@ answered, but its answer could not be verified: %@",
                                  {server, reason});
    return VKTLocalizedFormat("%@ answered, but its answer could not be read: %@",
                              {server, reason});
}

std::optional<std::string> VKTRefreshFailureMessage(const Error& error) {
    // A refresh happened only if the session exists: a message makes none (it would read the
    // keychain on the screen's turn).
    const auto session = VKTAuthenticationSession::madeDefaultSession();
    const auto configuration = session ? session->configuration() : nullptr;
    return VKTRefreshFailureMessage(
        error,
        configuration ? std::optional<URL>(configuration->tokenEndpointURL()) : std::nullopt);
}

bool VKTRefreshFailureWasAnswered(const Error& error) {
    const auto* refresh = failedRefresh(error);
    return refresh && !urlLoadingFailure(*refresh);
}

std::string VKTNoConnectionMessage(const Error* error, const std::optional<URL>& server) {
    auto named = error ? failingURL(urlLoadingFailure(*error)) : std::nullopt;
    if (!named)
        named = server;
    if (!named || !named->host())
        return VKTLocalizedString("No available connection");
    return VKTLocalizedFormat("No available connection to %@.", {VKTServerName(*named)});
}
