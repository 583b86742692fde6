#pragma once
// Protocol commands leave from a serial queue of their browser's, so that the main thread never
// writes to a browser's pipe (a large script or a busy browser would hold it up), a browser slow
// to read holds up no other browser's commands, and commands reach each browser in the order they
// were given.

#include <boost/json/object.hpp>

#include <memory>
#include <string>

#include "Platform/WebKit/DevTools/DevToolsConnection.h"

namespace devtools {

void sendCommand(std::shared_ptr<DevToolsConnection> connection, std::string method,
                 boost::json::object params, std::string sessionId,
                 DevToolsConnection::ReplyHandler handler = nullptr);

}  // namespace devtools
