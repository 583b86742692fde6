/*
 * Gives a plain socket and a TLS session the same receive and send, so that splice() and
 * answerAndClose() work over either. acceptTLS() and connectTLS() run the handshake to its end and
 * hand over a channel only when it succeeded. The sockets must be blocking, since an OpenSSL call
 * that would have to wait is taken as a failure. Closing the descriptor stays with the caller,
 * after the channel is destroyed.
 */
#include "Platform/WebKit/DevTools/ProxyChannel.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include <fmt/format.h>

#include "Platform/Foundation/FileDescriptor.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/Security/OpenSSLHandles.h"
#include "Platform/WebKit/DevTools/RequestHead.h"

namespace webpage {

long Channel::receive(char* buffer, std::size_t count) {
    for (;;) {
        // A signal may interrupt the wait before a byte has come; that is no failure, so the call
        // is repeated.
        const ssize_t n = ::recv(fd_, buffer, count, 0);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool Channel::send(std::string_view bytes) {
    return sendAll(fd_, bytes);
}

bool Channel::peerLeft() const {
    // Bytes already decrypted are still to be read, whatever the socket says.
    if (hasBuffered())
        return false;
    pollfd entry{fd_, POLLIN | POLLRDHUP, 0};
    if (::poll(&entry, 1, 0) <= 0)
        return false;
    if (entry.revents & (POLLERR | POLLHUP | POLLRDHUP))
        return true;
    char byte;
    // Readable can mean data or the end of the stream. Peeking tells them apart, 0 being the end,
    // and leaves the byte for the next receive().
    return ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

TLSChannel::TLSChannel(int fd, SSL* ssl) : Channel(fd), ssl_(ssl) {}

TLSChannel::~TLSChannel() {
    // Sends the closing alert without waiting for the peer's, so the descriptor must still be open
    // here. SSL_free does not close it, because SSL_set_fd leaves it with the caller.
    SSL_shutdown(ssl_);
    SSL_free(ssl_);
}

long TLSChannel::receive(char* buffer, std::size_t count) {
    std::size_t read = 0;
    if (SSL_read_ex(ssl_, buffer, count, &read) == 1)
        return static_cast<long>(read);
    // The peer's closing alert counts as the end, 0. A connection cut without one gives -1, so a
    // truncated stream is not mistaken for a finished one.
    return SSL_get_error(ssl_, 0) == SSL_ERROR_ZERO_RETURN ? 0 : -1;
}

bool TLSChannel::send(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t written = 0;
        if (SSL_write_ex(ssl_, bytes.data(), bytes.size(), &written) != 1)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool TLSChannel::hasBuffered() const {
    // These bytes have left the socket, so poll() would not report them.
    return SSL_pending(ssl_) > 0;
}

std::unique_ptr<TLSChannel> acceptTLS(int fd, const std::shared_ptr<SSL_CTX>& context) {
    openssl::TLSSession ssl(context ? SSL_new(context.get()) : nullptr);
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_accept(ssl.get()) != 1)
        return nullptr;
    auto channel = std::make_unique<TLSChannel>(fd, ssl.get());
    // The handle lets go only once the channel exists; if making the channel threw, the handle
    // would still free the session.
    ssl.release();
    return channel;
}

std::unique_ptr<TLSChannel> connectTLS(int fd, const std::string& host,
                                       const std::vector<std::filesystem::path>& authorities) {
    const openssl::TLSContext context(SSL_CTX_new(TLS_client_method()));
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_default_verify_paths(context.get()) != 1)
        return nullptr;
    // The result is not checked: a file that fails to load adds no anchor, and a server relying on
    // it then fails verification.
    for (const auto& file : authorities)
        SSL_CTX_load_verify_locations(context.get(), file.c_str(), nullptr);
    // A listed server certificate is an anchor by itself, as the SDK's sessions take it.
    X509_STORE_set_flags(SSL_CTX_get_cert_store(context.get()), X509_V_FLAG_PARTIAL_CHAIN);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    openssl::TLSSession ssl(SSL_new(context.get()));
    if (!ssl)
        return nullptr;
    const bool isAddress = isIPAddress(host);
    // The server's name (or address) is checked, as the sessions check it.
    const bool named =
        isAddress ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), host.c_str()) == 1
                  : SSL_set_tlsext_host_name(ssl.get(), host.c_str()) == 1 &&
                        SSL_set1_host(ssl.get(), host.c_str()) == 1;
    if (!named || SSL_set_fd(ssl.get(), fd) != 1 || SSL_connect(ssl.get()) != 1 ||
        SSL_get_verify_result(ssl.get()) != X509_V_OK)
        return nullptr;
    auto channel = std::make_unique<TLSChannel>(fd, ssl.get());
    ssl.release();
    return channel;
}

void answerAndClose(Channel& to, int status) {
    // A status that reasonPhrase() doesn't list leaves the phrase empty, which HTTP allows: 418
    // gives "HTTP/1.1 418 " and the line end.
    to.send(fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status,
                        reasonPhrase(status)));
}

void splice(Channel& a, Channel& b) {
    char buffer[64 * 1024];
    Channel* ends[2] = {&a, &b};
    for (;;) {
        // Decrypted bytes are served before polling: waiting on the sockets while a session still
        // held some could stall for good.
        bool ready[2] = {a.hasBuffered(), b.hasBuffered()};
        if (!ready[0] && !ready[1]) {
            pollfd entries[2] = {{a.fd(), POLLIN, 0}, {b.fd(), POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            // A hang-up or error counts as ready too, so that receive() meets it and the loop
            // ends.
            for (int i = 0; i < 2; ++i)
                ready[i] = (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
        }
        for (int i = 0; i < 2; ++i) {
            if (!ready[i])
                continue;
            const long n = ends[i]->receive(buffer, sizeof buffer);
            // Bytes from one end go to the other, index 1 - i. An end or failure on either side
            // stops both directions.
            if (n <= 0 || !ends[1 - i]->send(std::string_view(buffer, static_cast<std::size_t>(n))))
                return;
        }
    }
}

}  // namespace webpage
