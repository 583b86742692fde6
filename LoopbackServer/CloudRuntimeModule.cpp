/*
 * Registers the handlers that play both a runtime and its identity provider on one server, and
 * keeps the state linking them. A sign-in passes from the runtime's entry page to the
 * authorization page, through the login form unless a provider session is live, and back to the
 * callback, which trades a one-time code for a session cookie. Codes, sessions, provider sign-ins
 * and the serial number they share are guarded by one mutex, as the handlers may run on several
 * server threads. The public session methods feed the same sets, so a session opened directly is
 * accepted like one earned by signing in.
 */
#include "LoopbackServer/CloudRuntimeModule.h"

#include <algorithm>

#include "LoopbackServer/ProviderPages.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/XMLText.h"

namespace {

using Request = LocalServer::Request;
using Response = LocalServer::Response;
namespace pages = providerpages;

}  // namespace

// The handlers capture this module, so it must outlive the server's use of them. baseURL_ is set
// first because they read it without the lock.
void CloudRuntimeModule::install(LocalServer& server) {
    baseURL_ = server.baseURL();
    server.on("GET", "/rt/", [this](const Request&, Response& response) {
        record("runtime");
        response.set_redirect(
            pages::withQuery(baseURL_ + "/idp/authorize", {{"client_id", "qx-runtime"},
                                                           {"response_type", "code"},
                                                           {"state", "qx-state"},
                                                           {"redirect_uri", callbackURL()}}));
    });
    // A missing cookie reads as an empty string, which is never in providerSessions_, so it leads
    // to the login form. The lock spans the check and callbackWithCode, which requires it.
    server.on("GET", "/idp/authorize", [this](const Request& request, Response& response) {
        record("authorize");
        const auto query = pages::queryOf(request);
        veltra::MutexLock lock(mutex_);
        if (providerSessions_.contains(cookie(request, providerCookie)))
            return response.set_redirect(callbackWithCode(pages::value(query, "redirect_uri"),
                                                          pages::value(query, "state")));
        response.set_content(
            loginPage(pages::value(query, "redirect_uri"), pages::value(query, "state")),
            "text/html; charset=utf-8");
    });
    server.on("GET", "/idp/frame", [](const Request&, Response& response) {
        response.status = 404;
        response.set_content("<p>No such frame.</p>", "text/html");
    });
    // A failed login shows the form again with the same redirect_uri and state, so a second
    // attempt can still complete the flow.
    server.on("POST", "/idp/login", [this](const Request& request, Response& response) {
        record("login");
        const auto form = pages::formOf(request);
        if (pages::value(form, "username") != operator_ ||
            pages::value(form, "password") != password_)
            return response.set_content(
                loginPage(pages::value(form, "redirect_uri"), pages::value(form, "state")),
                "text/html");
        // openProviderSession takes mutex_ itself, so it has to finish before this handler takes
        // the lock for callbackWithCode.
        const std::string signIn = openProviderSession();
        response.set_header("Set-Cookie", std::string(providerCookie) + "=" + signIn + "; Path=/");
        veltra::MutexLock lock(mutex_);
        response.set_redirect(
            callbackWithCode(pages::value(form, "redirect_uri"), pages::value(form, "state")));
    });
    server.on("GET", "/rt/oauth/callback", [this](const Request& request, Response& response) {
        record("callback");
        {
            veltra::MutexLock lock(mutex_);
            // Erasing is both the check and the redemption: a code works once, and a repeated or
            // unknown one gets 400. The block releases the lock before openSession takes it again.
            if (codes_.erase(pages::value(pages::queryOf(request), "code")) == 0) {
                response.status = 400;
                return response.set_content("Unknown code.", "text/plain");
            }
        }
        // Path=/ matters because the cookie is set below /rt/ but read below /zt/; without it a
        // browser would limit it to the callback's own directory.
        response.set_header("Set-Cookie",
                            std::string(sessionCookie) + "=" + openSession() + "; Path=/");
        response.set_content("<p>Signed in.</p>", "text/html");
    });
    server.on("GET", "/zt/oauth/refresh", [this](const Request& request, Response& response) {
        record("refresh");
        veltra::MutexLock lock(mutex_);
        if (sessions_.contains(cookie(request, sessionCookie)))
            return response.set_redirect(pages::value(pages::queryOf(request), "state"));
        response.set_redirect(baseURL_ + "/idp/authorize?client_id=qx-runtime");
    });
    server.on("GET", "/zt/v1/api/application/v2/environmentInfo",
              [](const Request&, Response& response) {
                  response.set_content(R"({"qxEnvironment":"test"})", "application/json");
              });
    server.on("GET", "/zt/v1/logout", [this](const Request& request, Response& response) {
        const std::string session = cookie(request, sessionCookie);
        {
            veltra::MutexLock lock(mutex_);
            // The "+cookie" form is recorded only if the cookie named a session still live; a
            // cookie of an expired session counts as a plain "logout".
            record(sessions_.erase(session) > 0 ? "logout+cookie" : "logout");
        }
        const std::string target =
            pages::withQuery(baseURL_ + "/idp/logout",
                             {{"post_logout_redirect_uri", postLogoutURL()}, {"state", "qx-bye"}});
        // The target holds an "&" between its query parameters and sits inside an attribute, hence
        // the escaping. The answer is no HTTP redirect, so the client has to read the page to go
        // on.
        response.set_content("<html><head><meta http-equiv=\"refresh\" content=\"0; URL=" +
                                 xmlEscaped(target) + "\"></head><body>Bye.</body></html>",
                             "text/html");
    });
    server.on("GET", "/idp/logout", [this](const Request& request, Response& response) {
        {
            veltra::MutexLock lock(mutex_);
            providerSessions_.erase(cookie(request, providerCookie));
        }
        record("provider-logout");
        // Max-Age=0 makes the browser drop the cookie; the sign-in itself has already ended with
        // the erase above.
        response.set_header("Set-Cookie", std::string(providerCookie) + "=; Path=/; Max-Age=0");
        response.set_redirect(
            pages::withQuery(pages::value(pages::queryOf(request), "post_logout_redirect_uri"),
                             {{"state", "qx-bye"}}));
    });
    server.on("GET", "/rt/loggedout", [this](const Request&, Response& response) {
        record("post-logout");
        response.set_content("<p>Signed out.</p>", "text/html");
    });
}

// Builds three dot-separated parts: encoded header, encoded payload and a plain text ending.
// Header and payload are the same for every session, so the serial number alone keeps the values
// distinct.
std::string CloudRuntimeModule::openSession() {
    const std::string header = R"({"alg":"none"})";
    const std::string payload = R"({"sub":")" + operator_ + R"("})";
    veltra::MutexLock lock(mutex_);
    const std::string value =
        pages::base64URL(reinterpret_cast<const unsigned char*>(header.data()), header.size()) +
        "." +
        pages::base64URL(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) +
        "." + "qx-signature-" + std::to_string(++serial_);
    sessions_.insert(value);
    issued_.push_back(value);
    return value;
}

std::string CloudRuntimeModule::openProviderSession() {
    veltra::MutexLock lock(mutex_);
    // The serial number is shared by all issued values. On a new module, one sign-in through the
    // form yields "qx-idp-1", then "qx-code-2", then a session ending in "qx-signature-3".
    const std::string value = "qx-idp-" + std::to_string(++serial_);
    providerSessions_.insert(value);
    issued_.push_back(value);
    return value;
}

// Ends runtime sessions only. Provider sign-ins and unredeemed codes stay valid, and the expired
// values remain listed by secrets().
void CloudRuntimeModule::expireSessions() {
    veltra::MutexLock lock(mutex_);
    sessions_.clear();
}

std::string CloudRuntimeModule::callbackWithCode(const std::string& redirectURI,
                                                 const std::string& state) {
    const std::string code = "qx-code-" + std::to_string(++serial_);
    codes_.insert(code);
    issued_.push_back(code);
    return pages::withQuery(redirectURI, {{"code", code}, {"state", state}});
}

// Both values come from the request and land in attributes, so they are escaped. The field names
// must match those the "/idp/login" handler reads.
std::string CloudRuntimeModule::loginPage(const std::string& redirectURI,
                                          const std::string& state) const {
    return pages::providerPage(
        "Sign in",
        "<form id=\"signIn\" method=\"POST\" action=\"/idp/login\">"
        "<input type=\"hidden\" name=\"redirect_uri\" value=\"" +
            xmlEscaped(redirectURI) + "\"><input type=\"hidden\" name=\"state\" value=\"" +
            xmlEscaped(state) + "\">" +
            pages::labelledInput("User name", "username", "username", "text", "username") +
            pages::labelledInput("Password", "password", "password", "password",
                                 "current-password") +
            "<button type=\"submit\">Sign in</button></form>"
            "<iframe src=\"/idp/frame\"></iframe>");
}

// Returns the value of the first cookie with exactly this name, or an empty string if there is
// none. For "a=1; qxIdPSession=qx-idp-1" the first pair ends at index 3, the separators are
// skipped to index 5, and the second pair matches. Including "=" in the prefix keeps a longer name
// that starts alike from matching.
std::string CloudRuntimeModule::cookie(const Request& request, const std::string& name) const {
    const std::string header = request.get_header_value("Cookie");
    const std::string wanted = name + "=";
    std::size_t at = 0;
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';'))
            ++at;
        // The last pair has no ";" after it, so find gives npos and min turns that into the
        // header's end, which also ends the loop.
        const std::size_t end = std::min(header.find(';', at), header.size());
        const std::string pair = header.substr(at, end - at);
        if (pair.starts_with(wanted))
            return pair.substr(wanted.size());
        at = end;
    }
    return {};
}

// Can be called with or without mutex_ held, since the event log does its own locking.
void CloudRuntimeModule::record(std::string event) {
    events_.add(std::move(event));
}

std::vector<std::string> CloudRuntimeModule::events() const {
    return events_.all();
}

int CloudRuntimeModule::count(const std::string& event) const {
    return events_.count(event);
}

std::vector<std::string> CloudRuntimeModule::secrets() const {
    veltra::MutexLock lock(mutex_);
    // Copies under the lock, so the caller's list is unaffected by later sign-ins. Nothing is
    // removed from issued_, so redeemed codes and ended sessions are included.
    auto secrets = issued_;
    secrets.push_back(password_);
    return secrets;
}
