#include "Platform/WebKit/DevTools/CommandQueue.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"

namespace devtools {

void sendCommand(std::shared_ptr<DevToolsConnection> connection, std::string method,
                 boost::json::object params, std::string sessionId,
                 DevToolsConnection::ReplyHandler handler) {
    // Never destroyed: at exit the browser's reader thread, failing what was pending, can still
    // start a page's next command while the process's statics go, and the exit waits for it.
    static NoDestructor<std::shared_ptr<DispatchQueue>> queue(
        DispatchQueue::make("com.veltra.WebKit.DevToolsCommands"));
    (*queue)->async([connection = std::move(connection), method = std::move(method),
                     params = std::move(params), sessionId = std::move(sessionId),
                     handler = std::move(handler)]() mutable {
        connection->send(method, std::move(params), sessionId, std::move(handler));
    });
}

}  // namespace devtools
