#include "Platform/WebKit/DevTools/CommandQueue.h"

#include "Platform/Foundation/Dispatch.h"

namespace devtools {

void sendCommand(std::shared_ptr<DevToolsConnection> connection, std::string method,
                 boost::json::object params, std::string sessionId,
                 DevToolsConnection::ReplyHandler handler) {
    static const auto queue = DispatchQueue::make("com.veltra.WebKit.DevToolsCommands");
    queue->async([connection = std::move(connection), method = std::move(method),
                  params = std::move(params), sessionId = std::move(sessionId),
                  handler = std::move(handler)]() mutable {
        connection->send(method, std::move(params), sessionId, std::move(handler));
    });
}

}  // namespace devtools
