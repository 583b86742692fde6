#pragma once
// One end of a page proxy's connection as a stream of bytes: the socket itself, or a TLS session
// over it (the proxy's own toward the browser, or a client's toward a WebSocket's server). A
// channel is used by one thread at a time.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using SSL = struct ssl_st;
using SSL_CTX = struct ssl_ctx_st;

namespace webpage {

class Channel {
  public:
    // Does not own `fd`.
    explicit Channel(int fd) : fd_(fd) {}
    virtual ~Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    int fd() const { return fd_; }
    // Up to `count` bytes: the number read, 0 at the end, below 0 on failure.
    virtual long receive(char* buffer, std::size_t count);
    virtual bool send(std::string_view bytes);
    // Whether bytes were received that receive() gives without waiting for the socket.
    virtual bool hasBuffered() const { return false; }
    // Whether the peer closed its end (or the connection broke): nothing more will come.
    bool peerLeft() const;

  private:
    int fd_;
};

// A TLS session over a socket. Made only by the functions below, after its handshake.
class TLSChannel final : public Channel {
  public:
    // Takes `ssl`, whose handshake is done.
    TLSChannel(int fd, SSL* ssl);
    ~TLSChannel() override;

    long receive(char* buffer, std::size_t count) override;
    bool send(std::string_view bytes) override;
    bool hasBuffered() const override;

  private:
    SSL* ssl_;
};

// The proxy's side of a TLS session the browser opens on `fd`, with the certificate of
// `context`; nothing when the handshake fails.
std::unique_ptr<TLSChannel> acceptTLS(int fd, const std::shared_ptr<SSL_CTX>& context);
// A client's session to `host` on `fd`, which checks the server's certificate against the
// system's authorities and `authorities` (PEM files), and its name; nothing when it fails.
std::unique_ptr<TLSChannel> connectTLS(int fd, const std::string& host,
                                       const std::vector<std::filesystem::path>& authorities);

// Answers `status` without a body, saying that the connection closes (which its caller then does).
void answerAndClose(Channel& to, int status);

// Copies bytes both ways until either side closes.
void splice(Channel& a, Channel& b);

}  // namespace webpage
