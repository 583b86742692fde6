#pragma once
// What the demo's case API and client store hold besides the fixtures: the More menu's pages,
// the channel, what every synchronisation sends (for the engine offline and the web portal's
// native tabs), the further cases of Home's list and the large data set.

#include <boost/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "DemoServer/DemoPortalModule.h"

class CaseApiServerModule;
class SynchronizationServerModule;

namespace DemoContent {

// The More menu's pages online: the team, the reports and the settings, each a native list.
void serveMorePages(CaseApiServerModule& caseApi);
// The case API's channel with three more landing pages and the case search, more than fit the
// native tab bar, which shows the four first items and "More" for the rest.
std::string demoChannel();
// What the client store receives on every synchronisation (with the web portal's `pages`).
std::string demoSynchronizationStream(const std::vector<DemoPortalModule::OfflinePage>& pages);
// A further case of Home's list: the claim's case view with its own ID, name and status.
std::string claimLike(const std::string& businessId, const std::string& name,
                      const std::string& status);
// " with the file <reference> (<n> bytes)" for an action that refers to a file; else empty.
std::string fileOf(const boost::json::value& action,
                   const std::shared_ptr<SynchronizationServerModule>& module);
// From now on the synchronisations answer the large data set.
void turnToTheLargeDataSet(SynchronizationServerModule& synchronization);

}  // namespace DemoContent
