#include "LoopbackServer/LocalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/ListeningSocket.h"
#include "Platform/Foundation/Mutex.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace {

// The inodes of this network namespace's IPv4 TCP sockets whose local port is `port` and that
// are connected (established, or closed by the peer and not yet by us).
std::set<std::string> connectedSocketInodes(int port) {
    std::set<std::string> inodes;
    std::ifstream table("/proc/self/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        const auto colon = local.find(':');
        unsigned localPort = 0;
        if (colon == std::string::npos ||
            std::from_chars(local.data() + colon + 1, local.data() + local.size(), localPort, 16)
                    .ec != std::errc{} ||
            static_cast<int>(localPort) != port) {
            continue;
        }
        if (state == "01" || state == "08")  // ESTABLISHED, CLOSE_WAIT
            inodes.insert(inode);
    }
    return inodes;
}

// httplib's serving threads wait out the keep-alive time-out (seconds) on a connection that a
// client keeps open. Shutting down the accepted connections of our port lets them return at
// once, so a client that outlives the server cannot slow the test down. The descriptors are
// found by their sockets' inodes, read from /proc. A serving thread may close a descriptor after
// it was listed, and another thread open a new one under the same number: each is duplicated
// first and shut down only if the duplicate still refers to one of our sockets, so no other
// thread's descriptor is ever touched.
void shutDownAcceptedConnections(int port) {
    const auto inodes = connectedSocketInodes(port);
    if (inodes.empty())
        return;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string name = entry.path().filename().string();
        int listed = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), listed).ec != std::errc{})
            continue;
        const FileDescriptor fd(::fcntl(listed, F_DUPFD_CLOEXEC, 0));
        struct stat status {};
        if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
            !inodes.contains(std::to_string(status.st_ino))) {
            continue;
        }
        ::shutdown(fd.get(), SHUT_RDWR);
    }
}

}  // namespace

std::string RecordedRequest::header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string{} : found->second;
}

int LocalServer::unusedPort() {
    const FileDescriptor socket(::socket(AF_INET, SOCK_STREAM, 0));
    if (!socket)
        throw std::runtime_error("LocalServer: cannot make a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound =
        ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (!bound)
        throw std::runtime_error("LocalServer: cannot find a free port");
    // Closed on return: nobody listens there.
    return ntohs(address.sin_port);
}

LocalServer::LocalServer(Scheme scheme, std::size_t servingThreads,
                         std::chrono::seconds keepAliveTimeout, int port)
    : scheme_(scheme) {
    if (const auto check = loopbackHooks().serverStarts)
        check("a loopback server");
    if (scheme == Scheme::https) {
        directory_.emplace("local-server");
        certificates_.emplace(directory_->path());
        server_ = std::make_unique<httplib::SSLServer>(
            certificates_->serverCertificatePath().c_str(), certificates_->serverKeyPath().c_str());
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    if (!server_->is_valid())
        throw std::runtime_error("LocalServer: cannot set up the server");
    // Small answers go out at once instead of waiting for the client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // A connection serves as many requests as a production server lets it (nginx's default);
    // httplib's own limit of five made every fifth request of a client open a new connection.
    server_->set_keep_alive_max_count(1000);
    server_->set_keep_alive_timeout(keepAliveTimeout.count());
#ifdef RUNNING_ON_VALGRIND
    // Under valgrind (a benchmark counted by callgrind) the process runs tens of times slower: a
    // client's reading would outlast httplib's time-outs of 5 s.
    if (RUNNING_ON_VALGRIND) {
        server_->set_read_timeout(600);
        server_->set_write_timeout(600);
    }
#endif
    if (servingThreads > 0) {
        server_->new_task_queue = [servingThreads] {
            return new httplib::ThreadPool(servingThreads);
        };
    }

    // One catch-all route per method: our own table can change while the server runs, which
    // httplib's cannot.
    auto serve = [this](const Request& request, Response& response) {
        this->serve(request, response);
    };
    server_->Get(".*", serve);
    server_->Post(".*", [this](const Request& request, Response& response,
                               const httplib::ContentReader& reader) {
        serveWithReader(request, response, reader);
    });
    server_->Put(".*", serve);
    server_->Patch(".*", serve);
    server_->Delete(".*", serve);
    server_->Options(".*", serve);

    // httplib listens with a backlog of five: a client that opens tens of connections at once
    // would have some of them dropped and retried by TCP a second or three later. The listening
    // socket is seen here when made, and listens again with the system's backlog once bound.
    int listening = -1;
    // A port that another server listens on stays its: this one then fails to bind.
    server_->set_socket_options([&listening](socket_t socket) {
        setListeningSocketOptions(socket);
        listening = socket;
    });
    if (port > 0)
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    else
        port_ = server_->bind_to_any_port("127.0.0.1");
    server_->set_socket_options(
        [](socket_t socket) { setListeningSocketOptions(socket); });  // `listening` is local
    if (port_ <= 0 || listening < 0)
        throw std::runtime_error("LocalServer: cannot bind 127.0.0.1");
    ::listen(listening, SOMAXCONN);
    thread_ = std::thread([this] {
        server_->listen_after_bind();
        finished_ = true;
    });
    // stop() is only heard once the accept loop runs; the socket already accepts connections.
    while (!server_->is_running() && !finished_)
        std::this_thread::yield();
}

LocalServer::~LocalServer() {
    if (server_->is_running())
        server_->stop();
    // After stop() no connection is accepted any more; the ones already accepted are listed.
    shutDownAcceptedConnections(port_);
    thread_.join();
}

std::string LocalServer::baseURL() const {
    return (scheme_ == Scheme::https ? "https://127.0.0.1:" : "http://127.0.0.1:") +
           std::to_string(port_);
}

std::filesystem::path LocalServer::certificateAuthorityPath() const {
    return certificates_ ? certificates_->certificateAuthorityPath() : std::filesystem::path{};
}

void LocalServer::on(const std::string& method, const std::string& path, Handler handler) {
    addRoute({method, path, false, std::make_shared<const Handler>(std::move(handler)), nullptr});
}

void LocalServer::onContent(const std::string& path, ContentHandler handler) {
    addRoute(
        {"POST", path, false, nullptr, std::make_shared<const ContentHandler>(std::move(handler))});
}

void LocalServer::addRoute(Route route) {
    if (!route.path.empty() && route.path.back() == '*') {
        route.path.pop_back();
        route.isPrefix = true;
    }
    veltra::MutexLock lock(mutex_);
    for (auto& existing : routes_) {
        if (existing.method == route.method && existing.path == route.path &&
            existing.isPrefix == route.isPrefix &&
            static_cast<bool>(existing.contentHandler) == static_cast<bool>(route.contentHandler)) {
            existing = std::move(route);
            return;
        }
    }
    routes_.push_back(std::move(route));
}

void LocalServer::install(std::shared_ptr<LocalServerModule> module) {
    module->install(*this);
    veltra::MutexLock lock(mutex_);
    modules_.push_back(std::move(module));
}

LocalServer::Handler LocalServer::reply(int status, std::string body, std::string contentType) {
    return [status, body = std::move(body), contentType = std::move(contentType)](
               const Request&, Response& response) {
        response.status = status;
        response.set_content(body, contentType);
    };
}

const LocalServer::Route* LocalServer::routeFor(const std::string& method, const std::string& path,
                                                bool content) const {
    const Route* best = nullptr;
    for (const auto& route : routes_) {
        if (route.method != method || static_cast<bool>(route.contentHandler) != content)
            continue;
        if (!route.isPrefix) {
            if (route.path == path)
                return &route;
            continue;
        }
        if (path.compare(0, route.path.size(), route.path) == 0 &&
            (!best || route.path.size() > best->path.size())) {
            best = &route;
        }
    }
    return best;
}

std::shared_ptr<const LocalServer::Handler> LocalServer::handlerFor(const std::string& method,
                                                                    const std::string& path) const {
    veltra::MutexLock lock(mutex_);
    const Route* route = routeFor(method, path, false);
    return route ? route->handler : nullptr;
}

std::size_t LocalServer::record(const Request& request) {
    RecordedRequest record{request.method, request.path,       {}, request.params, request.headers,
                           request.body,   request.body.size()};
    if (auto mark = request.target.find('?'); mark != std::string::npos) {
        record.query = request.target.substr(mark + 1);
    }
    veltra::MutexLock lock(mutex_);
    requests_.push_back(std::move(record));
    recorded_.notify_all();
    return requests_.size() - 1;
}

void LocalServer::serve(const Request& request, Response& response) {
    record(request);

    auto handler = handlerFor(request.method, request.path);
    if (!handler && request.method == "HEAD")
        handler = handlerFor("GET", request.path);
    if (!handler) {
        response.status = 404;
        response.set_content("No handler for " + request.method + " " + request.path, "text/plain");
        return;
    }
    try {
        response.status = 200;
        (*handler)(request, response);
    } catch (const std::exception& e) {
        response.status = 500;
        response.set_content(std::string("Handler failed: ") + e.what(), "text/plain");
    }
}

void LocalServer::serveWithReader(const Request& request, Response& response,
                                  const httplib::ContentReader& reader) {
    std::shared_ptr<const ContentHandler> contentHandler;
    std::uint64_t clearings = 0;
    {
        veltra::MutexLock lock(mutex_);
        if (const Route* route = routeFor(request.method, request.path, true))
            contentHandler = route->contentHandler;
        clearings = clearings_;
    }
    if (!contentHandler) {
        // As the server reads a body for a plain handler: whole, multipart parts as files, a
        // form's fields as parameters.
        Request whole = request;
        bool read = false;
        if (request.is_multipart_form_data()) {
            httplib::MultipartFormDataMap::iterator current;
            read = reader(
                [&](const httplib::MultipartFormData& file) {
                    current = whole.files.emplace(file.name, file);
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    current->second.content.append(data, length);
                    return true;
                });
        } else {
            read = reader([&](const char* data, std::size_t length) {
                whole.body.append(data, length);
                return true;
            });
            if (request.get_header_value("Content-Type")
                    .starts_with("application/x-www-form-urlencoded"))
                httplib::detail::parse_query_text(whole.body, whole.params);
        }
        if (!read) {
            response.status = 400;
            return;
        }
        return serve(whole, response);
    }
    const std::size_t index = record(request);
    std::size_t length = 0;
    const httplib::ContentReader counting(
        [&](httplib::ContentReceiver receiver) {
            return reader([&](const char* data, std::size_t size) {
                length += size;
                return receiver(data, size);
            });
        },
        [&](httplib::MultipartContentHeader header, httplib::ContentReceiver receiver) {
            return reader(std::move(header), [&](const char* data, std::size_t size) {
                length += size;
                return receiver(data, size);
            });
        });
    try {
        response.status = 200;
        (*contentHandler)(request, response, counting);
    } catch (const std::exception& e) {
        response.status = 500;
        response.set_content(std::string("Handler failed: ") + e.what(), "text/plain");
    }
    veltra::MutexLock lock(mutex_);
    if (clearings == clearings_ && index < requests_.size())
        requests_[index].bodyLength = length;
}

std::vector<RecordedRequest> LocalServer::requests() const {
    veltra::MutexLock lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> LocalServer::requests(std::string_view method,
                                                   std::string_view path) const {
    veltra::MutexLock lock(mutex_);
    std::vector<RecordedRequest> matching;
    for (const auto& request : requests_) {
        if (request.method == method && request.path == path)
            matching.push_back(request);
    }
    return matching;
}

bool LocalServer::waitForRequests(std::string_view method, std::string_view path, std::size_t count,
                                  std::chrono::milliseconds limit,
                                  std::source_location where) const {
    veltra::MutexLock lock(mutex_);
    const bool reached = lock.waitFor(recorded_, limit, [&]() REQUIRES(mutex_) {
        return static_cast<std::size_t>(
                   std::count_if(requests_.begin(), requests_.end(), [&](const auto& request) {
                       return request.method == method && request.path == path;
                   })) >= count;
    });
    if (!reached)
        testsupport_detail::reportTimeOut("the server's requests", limit, where);
    return reached;
}

std::size_t LocalServer::requestCount() const {
    veltra::MutexLock lock(mutex_);
    return requests_.size();
}

std::optional<RecordedRequest> LocalServer::lastRequest() const {
    veltra::MutexLock lock(mutex_);
    if (requests_.empty())
        return std::nullopt;
    return requests_.back();
}

void LocalServer::clearRequests() {
    veltra::MutexLock lock(mutex_);
    requests_.clear();
    ++clearings_;
}
