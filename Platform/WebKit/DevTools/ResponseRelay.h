#pragma once
// A loopback endpoint of the process that hands the browser a scheme task's answer as it arrives:
// the browser can only be given a response whole, so a paused request whose body is still coming
// is continued to a one-time address here (the page does not see the rewritten address), which
// answers with the task's status and fields and then relays each piece of data as it is pushed.
// A request with a large body may be continued here before its answer (an exchange), so that the
// browser sends the body as a network upload. The browser checks the answer against the address
// the page asked for, not this one, so the fields pass as the page's server sent them. It is told
// at launch to count this endpoint as public, so that a page reaches it as it would reach its own
// server, without local-network access.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/URL.h"
#include "Platform/URLLoading/HTTPHeaderFields.h"

class InputStream;
class OutputStream;
template <class T>
class NoDestructor;

namespace webpage {

class ResponseRelay {
  public:
    using HeaderLines = std::vector<std::pair<std::string, std::string>>;

    // One relayed answer. Any thread; pieces pushed before the browser asks wait for it.
    class Body {
      public:
        virtual ~Body() = default;
        // The address whose request receives this answer; valid for one request.
        virtual const std::string& url() const = 0;
        virtual void push(Bytes data) = 0;
        // The answer is complete.
        virtual void finish() = 0;
        // The answer broke off: the browser sees a failed load.
        virtual void fail() = 0;
        // Nobody wants the answer any more: its address is forgotten and its connection closed.
        virtual void cancel() = 0;
        // The status, fields and length of an exchange's answer (see openExchange), known only
        // once the request went out; pieces pushed before wait for it.
        virtual void respond(int status, HeaderLines headers,
                             std::optional<std::uint64_t> length) = 0;
    };

    // The endpoint of this process, listening from its first use.
    static ResponseRelay& shared();

    std::uint16_t port() const { return port_; }
    // Whether `url` is one of this endpoint's addresses.
    bool serves(const URL& url) const;
    // A new answer with the given status and fields, which must not frame the body; a body of
    // known `length` goes with it (a media player needs it), any other in chunks. `passedOn`
    // hears, on the relay's thread, of each piece's bytes once they went to the browser.
    std::shared_ptr<Body> open(int status, HeaderLines headers, std::optional<std::uint64_t> length,
                               std::function<void(std::size_t)> passedOn);
    // An exchange whose request the browser sends here with its body, so that the page sees
    // the body go out (a script's upload progress) as its reader takes it: the body goes into
    // `upload`, the writing end of a bounded stream whose reading end is `uploadReader`. The
    // answer follows through respond() and push().
    std::shared_ptr<Body> openExchange(std::shared_ptr<OutputStream> upload,
                                       std::shared_ptr<InputStream> uploadReader,
                                       std::function<void(std::size_t)> passedOn);

    ResponseRelay(const ResponseRelay&) = delete;
    ResponseRelay& operator=(const ResponseRelay&) = delete;

    struct State;  // the listener and the answers waiting for their request

  private:
    friend class NoDestructor<ResponseRelay>;
    ResponseRelay();

    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
};

}  // namespace webpage
