#pragma once
// The browser's own downloads: a link the page asks to save (the `download` attribute) whose
// URL no handler of the page serves (a blob: or data: URL the page made, any link of a plain web
// view), and a plain web view's document answer that its delegate made a download. The browser
// fetches them itself into a private folder of its profile (0700), each under its guid (each
// browser of the process into its own). Each one
// is offered to its web view (ChromiumPage::offerDownload) and, unless refused, becomes a
// WKDownload that takes the finished file into the destination its delegate chose. A refused,
// cancelled or failed download leaves nothing in the folder. Main queue.

#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/WebKit/DevTools/DevToolsConnection.h"

class WKDownload;

namespace webpage {

class BrowserDownloads {
  public:
    static BrowserDownloads& shared();

    // Subscribes to the browser's download events and makes its private folder; once per
    // browser.
    void subscribe(const std::shared_ptr<DevToolsConnection>& connection);
    // Browser.setDownloadBehavior's parameters for `browser`.
    static boost::json::object behavior(const DevToolsConnection& browser);

    // The page that shows the download's frame made `download` of it.
    void adopt(const std::string& guid, std::shared_ptr<WKDownload> download);
    // Stops the browser's download `guid` and removes what it saved.
    void cancel(const std::string& guid);

  private:
    enum class State { running, completed, canceled };
    // The browser a download runs in, and the folder it saves into.
    struct Origin {
        std::weak_ptr<DevToolsConnection> browser;
        std::filesystem::path folder;
    };
    struct Entry {
        Origin origin;
        std::shared_ptr<WKDownload> download;
        State state = State::running;
        bool dropped = false;  // refused or cancelled: its file goes as soon as it is whole
        std::int64_t received = 0;
        std::int64_t total = -1;
    };

    void willBegin(const boost::json::object& params, const Origin& origin);
    void progressed(const boost::json::object& params, const Origin& origin);
    static void sendCancel(const std::string& guid, const Origin& origin);
    // Removes what the browser saved of `guid` in `folder`.
    static void sweep(const std::string& guid, const std::filesystem::path& folder);
    static void removeFilesOf(const std::string& guid, const std::filesystem::path& folder);

    // By the browsers' serials: the subscriptions of a browser go once it is gone.
    std::map<std::uint64_t,
             std::pair<std::weak_ptr<DevToolsConnection>, std::vector<ObservationToken>>>
        subscribed_;
    std::map<std::string, Entry> entries_;  // by guid, until the browser ended them
};

}  // namespace webpage
