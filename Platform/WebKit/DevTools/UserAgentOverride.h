#pragma once
// A page's own user agent (a web view's custom one, or the browser's with the application's
// name), with the client hints the browser sends beside its own where the agent is the
// browser's: an override that names no hints has the browser send none ("sec-ch-ua",
// "sec-ch-ua-mobile", "sec-ch-ua-platform"), where a page it loads itself gets them on every
// request to a secure origin, so that a page whose agent names another browser on another
// system (a phone's) gets no hints that say otherwise.

#include <boost/json/object.hpp>

#include <memory>
#include <string>

#include "Platform/WebKit/DevTools/DevToolsConnection.h"

namespace webpage {

// Gives session `sessionId`'s page `agent` as its user agent, with the client hints the browser
// sends for its own (learnt from its version once) when `agent` begins with the browser's own;
// `done` hears the override's reply. Any thread.
void overrideUserAgent(const std::shared_ptr<DevToolsConnection>& browser,
                       const std::string& sessionId, const std::string& agent,
                       DevToolsConnection::ReplyHandler done = nullptr);

// The client hints of a browser whose product `Browser.getVersion` names so
// ("HeadlessChrome/156.0.8078.159"), as `Emulation.setUserAgentOverride` takes them.
boost::json::object clientHintsOf(const std::string& product);

}  // namespace webpage
