#pragma once
// What a screen says of a request that could not be answered, in words that tell the person what
// happened: a renewal of the sign-in that failed (the provider answered with a status or an OAuth
// error, its answer could not be verified or read, or it could not be reached), and a server that
// could not be reached, each naming the server.

#include <optional>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/URL.h"

// The words for a failed refresh of the sign-in that `error` holds (the HTTP session puts the
// refresh's error under the request's), at the provider of `provider` (its token endpoint).
// Nothing when `error` holds no failed refresh, or one that ended the session or was cancelled:
// the screens answer those by signing out.
std::optional<std::string> VKTRefreshFailureMessage(const Error& error,
                                                    const std::optional<URL>& provider);
// The same at the provider of the authentication session's configuration, once the session has
// been made. Any thread.
std::optional<std::string> VKTRefreshFailureMessage(const Error& error);

// "<server> answered 401 (unauthorized)." for the error status that `error` holds, followed by
// the server's own explanation after a colon when it gave one; nothing without an error status.
std::optional<std::string> VKTAnsweredMessage(const Error& error, const std::string& server);

// Whether `error` holds a failed refresh of the sign-in that the provider answered (with a status,
// or with an answer that could not be verified or read): a fault of the sign-in server, not of the
// connection.
bool VKTRefreshFailureWasAnswered(const Error& error);

// "No available connection to <host>." for the server that the URL-loading failure in `error`
// (which may be null) names, else for `server`; "No available connection" when neither names
// one.
std::string VKTNoConnectionMessage(const Error* error, const std::optional<URL>& server);

// "host" or "host:port" of `url`, as the messages name a server.
std::string VKTServerName(const URL& url);
