#include "Platform/WebKit/DevTools/CommandQueue.h"

#include <map>
#include <utility>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace devtools {

namespace {

// The serial queue of `connection`'s commands. Never destroyed: at exit the browser's reader
// thread, failing what was pending, can still start a page's next command while the process's
// statics go, and the exit waits for it.
std::shared_ptr<DispatchQueue> queueOf(const std::shared_ptr<DevToolsConnection>& connection) {
    struct Queues {
        veltra::Mutex mutex;
        std::map<const DevToolsConnection*,
                 std::pair<std::weak_ptr<DevToolsConnection>, std::shared_ptr<DispatchQueue>>>
            byConnection GUARDED_BY(mutex);
    };
    static NoDestructor<Queues> queues;
    veltra::MutexLock lock(queues->mutex);
    auto& entry = queues->byConnection[connection.get()];
    // A connection gone lets its address go to a new one, which gets a queue of its own.
    if (!entry.second || entry.first.expired()) {
        std::erase_if(queues->byConnection, [&](const auto& each) {
            return each.first != connection.get() && each.second.first.expired();
        });
        entry = {connection, DispatchQueue::make("com.veltra.WebKit.DevToolsCommands")};
    }
    return entry.second;
}

}  // namespace

void sendCommand(std::shared_ptr<DevToolsConnection> connection, std::string method,
                 boost::json::object params, std::string sessionId,
                 DevToolsConnection::ReplyHandler handler) {
    if (!connection) {
        if (handler)
            handler(nullptr, makeError(DevToolsErrorDomain, -1, "No browser."));
        return;
    }
    queueOf(connection)
        ->async([connection = std::move(connection), method = std::move(method),
                 params = std::move(params), sessionId = std::move(sessionId),
                 handler = std::move(handler)]() mutable {
            connection->send(method, std::move(params), sessionId, std::move(handler));
        });
}

}  // namespace devtools
