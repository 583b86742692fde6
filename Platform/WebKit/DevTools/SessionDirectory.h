#pragma once
// Routes protocol events to the page that owns their session, on the main queue.

#include <boost/json/object.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"

namespace webpage {

class ChromiumPage;

class SessionDirectory {
  public:
    static SessionDirectory& shared();

    // Subscribes to the events pages handle; once per browser.
    void subscribe(DevToolsConnection& connection);
    void add(const std::string& sessionId, std::weak_ptr<ChromiumPage> page);
    void remove(const std::string& sessionId);
    // The live page one of whose frames is `frameId`, or none.
    std::shared_ptr<ChromiumPage> pageShowingFrame(const std::string& frameId) const;

  private:
    void route(const std::string& method, const boost::json::object& params,
               const std::string& sessionId);

    // By the browsers' serials: the subscriptions of a browser go once it is gone.
    std::map<std::uint64_t,
             std::pair<std::weak_ptr<DevToolsConnection>, std::vector<ObservationToken>>>
        subscribed_;
    std::map<std::string, std::weak_ptr<ChromiumPage>> pages_;
};

}  // namespace webpage
