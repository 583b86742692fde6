#pragma once
// Whether a paused request goes with credentials. The browser does not say, but it attaches its
// cookies exactly when the request's credentials mode lets them go: never to a preflight, not
// with "omit", not to another origin unless the script asked for them. So an HttpOnly cookie of
// the web view's own, set for every host its pages reach, shows in a paused request exactly
// then; it is taken out before anyone else sees the request. Until the browser holds a host's
// marker, the kind of request decides. Main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Observation.h"
#include "Platform/URLLoading/URLRequest.h"

class DevToolsConnection;

namespace webpage {

class CredentialsMarker {
  public:
    // Sent over https and to loopback hosts, to any site; the other only to its own site, as a
    // plain http cookie can be.
    static constexpr std::string_view secureName = "veltra-credentials";
    static constexpr std::string_view plainName = "veltra-credentials-lax";

    static CredentialsMarker& shared();
    static bool isMarker(std::string_view cookieName);
    // Takes the markers out of a request's "Cookie" field; true when there was one. A request the
    // browser loads itself loses them so, on its way to a host whose marker the browser holds.
    static bool removeFrom(URLRequest& request);

    // Takes the marker out of the request's "Cookie" field and says whether the request goes
    // with credentials; `resourceType` is the browser's ("Document", "XHR", ...). The first
    // request to a host has the host's marker set for the ones after it.
    bool takeFrom(URLRequest& request, std::string_view resourceType,
                  const std::shared_ptr<DevToolsConnection>& connection);
    // Whether a request that carries no marker goes with credentials (one the page proxy brought,
    // which names its page instead): as its script's credentials mode says, where the script
    // told; otherwise the browser's cookies in it say yes, and without them its kind decides.
    static bool judge(const URLRequest& request, std::string_view resourceType,
                      const std::optional<std::string>& scriptMode);

    // The browser's cookies were cleared, markers with them.
    void forgetAll();

    // The hosts whose marker the browser holds or is given.
    std::set<std::string> markedHosts() const;
    // `willMark` runs before the browser is given the marker of another host, so that the pages
    // that load by themselves take it out of their requests to it from the start.
    ObservationToken observeMarking(std::function<void()> willMark);

  private:
    // The host and whether its marker is the secure one.
    using Key = std::pair<std::string, bool>;

    // A key in the browser of that serial: a browser started again holds none of the markers
    // its predecessor had.
    using Marked = std::pair<Key, std::uint64_t>;

    void mark(const Key& key, const std::shared_ptr<DevToolsConnection>& connection);

    std::set<Marked> marked_;  // the browser holds their marker
    std::set<Marked> marking_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t nextObserver_ = 1;
    unsigned generation_ = 0;  // counts forgetAll(), so that a late confirmation is dropped
};

}  // namespace webpage
