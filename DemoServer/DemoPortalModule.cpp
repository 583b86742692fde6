/*
 * Serves the demo's web portal behind a browser session held in a cookie. A GET on a session path
 * trades a live bearer token for a new cookie, and the pages and uploads then look that cookie up
 * in sessions_. A request whose cookie is not found there gets the 403 of sessionExpired. The
 * session names and their counter are shared under mutex_, and can be saved as JSON and restored.
 * The portal handler tests its switches for outage and download before it chooses a page by path.
 */
#include "DemoServer/DemoPortalModule.h"

#include "DemoServer/DemoPortalAssets.h"

#include <boost/json.hpp>

#include <iostream>
#include <limits>
#include <span>
#include <string_view>

#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/XMLText.h"
#include "Platform/UIKit/ImageCodecs.h"

namespace {

constexpr std::string_view bearerPrefix = "Bearer ";

// As the server says a browser session it no longer knows has expired: the client then ends
// the session rather than loading the page again and again.
void sessionExpired(LocalServer::Response& response) {
    response.status = 403;
    response.set_content(
        R"({"error":"invalid_request","error_description":"The browser session has expired."})",
        "application/json");
}

// The case an upload is for: "qxCase" of the form text in its "params" part.
std::string caseOf(const LocalServer::Request& request) {
    const auto params = request.files.find("params");
    if (params == request.files.end())
        return "no case";
    const std::string& text = params->second.content;
    const auto at = text.find("qxCase=");
    if (at == std::string::npos)
        return "no case";
    const auto end = text.find('&', at);
    // The 7 is the length of "qxCase=". In "a=1&qxCase=C-7&b=2" the name is at 4 and the next & at
    // 14, so 3 characters from 11 are taken: "C-7". Without a following & the rest of the text is
    // the value. Nothing is percent-decoded.
    return text.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
}

// The value of one cookie in a Cookie header, or empty.
std::string cookieValue(const std::string& header, std::string_view name) {
    std::size_t start = 0;
    while (start < header.size()) {
        auto end = header.find(';', start);
        if (end == std::string::npos)
            end = header.size();
        auto pair = std::string_view(header).substr(start, end - start);
        // Pairs are usually parted by "; ", so the space after the semicolon has to go before the
        // name is compared.
        while (!pair.empty() && pair.front() == ' ')
            pair.remove_prefix(1);
        // The size test comes first because it makes the index valid. The test for '=' keeps a
        // cookie whose name merely begins with this one from matching. If the name occurs twice,
        // the first one counts.
        if (pair.size() > name.size() && pair.starts_with(name) && pair[name.size()] == '=')
            return std::string(pair.substr(name.size() + 1));
        // After the last pair end is the header's size, so start passes it and the loop ends.
        start = end + 1;
    }
    return {};
}

}  // namespace

DemoPortalModule::DemoPortalModule(std::string serverPath,
                                   std::function<bool(const std::string&)> isLiveToken)
    : serverPath_(std::move(serverPath)), isLiveToken_(std::move(isLiveToken)) {}

void DemoPortalModule::install(LocalServer& server) {
    // The browser session of the portal, and of each application's pages (the native layout's
    // web tabs), whose paths lie below the cookie's.
    for (const auto& path : sessionPaths()) {
        // True for the applications' paths, false for the portal's own. Refusing application
        // sessions thus leaves the portal itself able to open one. The lambda keeps a copy, as the
        // loop variable is gone when a request arrives.
        const bool application = path != webPath() + "/mobile";
        server.on("GET", path, [this, application](const auto& request, auto& response) {
            if (application && applicationSessionsRefused_)
                return sessionExpired(response);
            serveSession(request, response);
        });
    }
    const auto portal = [this](const auto& request, auto& response) {
        servePortal(request, response);
    };
    // The bare path and those below it share one handler, which tells the pages apart itself.
    server.on("GET", webPath(), portal);
    server.on("GET", webPath() + "/*", portal);
    server.on("POST", webPath() + "/uploads",
              [this](const auto& request, auto& response) { serveUpload(request, response); });
    // What a notification's action button sends, form-encoded, as it arrives.
    server.on("POST", decisionsPath(), [](const auto& request, auto& response) {
        std::cout << "Demo portal: A notification's action sent " << request.body << std::endl;
        response.status = 204;
    });
}

void DemoPortalModule::serveUpload(const LocalServer::Request& request,
                                   LocalServer::Response& response) {
    // Checked before the parts are looked at, so an upload without a session learns only that the
    // session has expired.
    if (!hasSession(request)) {
        sessionExpired(response);
        return;
    }
    const auto file = request.files.find("file");
    if (file == request.files.end()) {
        response.status = 400;
        response.set_content("No file was sent.", "text/plain");
        return;
    }
    const auto& part = file->second;
    // A file whose header can't be read is no error: the upload is still accepted and described as
    // "not a picture".
    const auto header = ImageCodecs::readHeader(
        std::span(reinterpret_cast<const std::uint8_t*>(part.content.data()), part.content.size()));
    std::string picture = "not a picture";
    if (header) {
        const bool turned = header->orientation != UIImageOrientation::up;
        picture = std::to_string(header->width) + " x " + std::to_string(header->height) +
                  " pixels" + (turned ? ", turned" : "");
    }
    // The page and the console get the same sentence, for example "Received a.jpg (400 x 300
    // pixels, turned, 51200 bytes) for C-7".
    const std::string text = "Received " + part.filename + " (" + picture + ", " +
                             std::to_string(part.content.size()) + " bytes) for " + caseOf(request);
    std::cout << "Demo portal: " << text << std::endl;
    response.set_content(text, "text/plain");
}

void DemoPortalModule::serveSession(const LocalServer::Request& request,
                                    LocalServer::Response& response) {
    const std::string authorization = request.get_header_value("Authorization");
    // The prefix is tested first, so the substr after it is valid and isLiveToken_ sees only the
    // bare token. The comparison is exact: "bearer" in small letters is refused.
    if (!authorization.starts_with(bearerPrefix) ||
        !isLiveToken_(authorization.substr(bearerPrefix.size()))) {
        // 401 says that the token is not accepted, while sessionExpired's 403 speaks of the
        // cookie's session. The client can tell from this which of the two to renew.
        response.status = 401;
        response.set_header("WWW-Authenticate", R"(Bearer error="invalid_token")");
        response.set_content(R"({"error":"invalid_token"})", "application/json");
        return;
    }
    std::string session;
    {
        // Counting and inserting under one lock gives two simultaneous requests different names.
        // The response is filled in after the lock is released.
        veltra::MutexLock lock(mutex_);
        session = "demo-session-" + std::to_string(++issued_);
        sessions_.insert(session);
    }
    // The path covers the portal and the application pages below it. HttpOnly hides the cookie
    // from the pages' scripts, and without an expiry it lasts as long as the client's browser
    // session.
    response.set_header("Set-Cookie", std::string(sessionCookie) + "=" + session +
                                          "; Path=" + webPath() + "; HttpOnly");
    response.set_content("{}", "application/json");
}

// Gives for example {"issued":2,"sessions":["demo-session-1","demo-session-2"]}. The counter is
// saved with the names so that, once restored, new sessions don't reuse an old name.
std::string DemoPortalModule::savedSessions() const {
    veltra::MutexLock lock(mutex_);
    boost::json::array sessions;
    for (const auto& session : sessions_)
        sessions.emplace_back(session);
    return boost::json::serialize(
        boost::json::object{{"issued", issued_}, {"sessions", std::move(sessions)}});
}

bool DemoPortalModule::restoreSessions(std::string_view saved) {
    boost::system::error_code error;
    // With an error code the parser reports bad text instead of throwing. Each pointer below is
    // then null if the step before it failed, and the one condition after them catches every case.
    const auto parsed = boost::json::parse(saved, error);
    const auto* object = error ? nullptr : parsed.if_object();
    const auto* issued = object ? object->if_contains("issued") : nullptr;
    const auto* sessions = object ? object->if_contains("sessions") : nullptr;
    // The range is checked here because the number is narrowed to int below. A count written as
    // 2.0 is a double to the parser and is refused.
    if (!issued || !issued->is_int64() || issued->as_int64() < 0 ||
        issued->as_int64() > std::numeric_limits<int>::max() || !sessions || !sessions->is_array())
        return false;
    // Collected aside first, so that one entry that is no string returns false with the current
    // sessions untouched.
    std::set<std::string> restored;
    for (const auto& session : sessions->as_array()) {
        if (!session.is_string())
            return false;
        restored.emplace(session.as_string());
    }
    // Replaces the sessions rather than adding to them: a cookie issued before this call is good
    // afterwards only if its name is in the saved text. With 4 restored as the count, the next
    // session is demo-session-5.
    veltra::MutexLock lock(mutex_);
    issued_ = static_cast<int>(issued->as_int64());
    sessions_ = std::move(restored);
    return true;
}

// The portal's own path, then one for each application: the alias "a" gives "/app/a/mobile" below
// webPath(). Since install() registers its routes from this list, applications_ has to be filled
// before it runs.
std::vector<std::string> DemoPortalModule::sessionPaths() const {
    std::vector<std::string> paths{webPath() + "/mobile"};
    for (const auto& alias : applications_)
        paths.push_back(webPath() + "/app/" + alias + "/mobile");
    return paths;
}

std::string DemoPortalModule::backLink() const {
    // Where the portal's "Pay" button is, in a colour of its own; styled in place, as the payment
    // page has no style sheet of the portal's.
    return "<a id=\"qx-back-link\" href=\"" + webPath() +
           "\" style=\"position: absolute; top: 16px; right: 16px; width: 96px; height: 48px; "
           "line-height: 48px; border-radius: 8px; color: #fff; background: #3d4a7a; "
           "text-decoration: none; text-align: center\">Portal</a>";
}

bool DemoPortalModule::hasSession(const LocalServer::Request& request) const {
    const auto session = cookieValue(request.get_header_value("Cookie"), sessionCookie);
    veltra::MutexLock lock(mutex_);
    return sessions_.contains(session);
}

void DemoPortalModule::servePortal(const LocalServer::Request& request,
                                   LocalServer::Response& response) {
    // Comes before the session check, so that an outage reaches a client without a session as 503
    // and not as an expired session. Retry-After is in seconds.
    if (unavailable_) {
        response.status = 503;
        response.set_header("Retry-After", "30");
        response.set_content(
            "<!DOCTYPE html><html><body><h1>Service Unavailable</h1></body></html>",
            "text/html; charset=utf-8");
        return;
    }
    const std::string path = request.path;
    // What the device page shows in the in-app browser, which has no session of its own.
    if (path == webPath() + "/help") {
        response.set_content(helpPage(), "text/html; charset=utf-8");
        return;
    }
    // From here on everything needs the session, the style sheet and the script included.
    if (!hasSession(request)) {
        sessionExpired(response);
        return;
    }
    // While this is set, every path that gets this far is answered with the download, whichever
    // page was asked for.
    if (attachment_) {
        response.set_header("Content-Disposition", "attachment; filename=\"qx-case-report.txt\"");
        response.set_content("Case report of the demo portal.\n", "text/plain; charset=utf-8");
        std::cout << "Demo portal: Sent the case report for " << path << std::endl;
        return;
    }
    // The pages that take payments carry the merchant's account token: never kept in a cache.
    if (!paymentConfiguration_.empty())
        response.set_header("Cache-Control", "no-store");
    // The first match wins, so a new path has to stand before any broader test that would also
    // take it.
    if (path == webPath() || path == webPath() + "/" || path == webPath() + "/index.html") {
        response.set_content(portalPage(), "text/html; charset=utf-8");
    } else if (path == webPath() + "/cases" || path == webPath() + "/cases.html") {
        response.set_content(casesPage(), "text/html; charset=utf-8");
    } else if (path == webPath() + "/home.html") {
        response.set_content(homePage(), "text/html; charset=utf-8");
    } else if (path == webPath() + "/payment" && !paymentConfiguration_.empty()) {
        // Without a payment configuration this path and the script's fall through to the later
        // tests.
        response.set_content(DemoPaymentPage::page(webPath(), paymentConfiguration_, backLink()),
                             "text/html; charset=utf-8");
    } else if (path == webPath() + "/payment.js" && !paymentConfiguration_.empty()) {
        response.set_content(DemoPaymentPage::script(scenarioPath_), "application/javascript");
    } else if (const auto caseId = casePageOf(path)) {
        // A path that casePageOf accepts never reaches the tests below, so it must yield nothing
        // for the device, style and script paths.
        response.set_content(casePage(*caseId, request.get_param_value("view")),
                             "text/html; charset=utf-8");
    } else if (path == webPath() + "/device") {
        response.set_content(devicePage(), "text/html; charset=utf-8");
    } else if (path.starts_with(webPath() + "/device/report/")) {
        // What the device page read or was told (battery, position, a scanned code, an answered
        // reminder, a search's choice, a closed browser, an activity), kept in the record and said
        // as it arrives (as sent, percent-encoded).
        const auto report = path.substr(webPath().size() + std::string("/device/report/").size());
        // Only the first slash divides name from value: "position/52.1/4.3" is printed as
        // "position: 52.1/4.3". A report without a slash prints nothing but is still answered 204.
        const auto slash = report.find('/');
        if (slash != std::string::npos)
            std::cout << "Demo portal: The device page reports " << report.substr(0, slash) << ": "
                      << report.substr(slash + 1) << std::endl;
        response.status = 204;
    } else if (path == webPath() + "/portal.css") {
        response.set_content(portalStyle, "text/css");
    } else if (path == webPath() + "/portal.js") {
        response.set_content(portalScript, "application/javascript");
    } else {
        response.status = 404;
        response.set_content("not found", "text/plain");
    }
}
