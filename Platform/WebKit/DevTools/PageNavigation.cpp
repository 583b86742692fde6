// Navigation tracking: paused document requests, the navigation delegate's decisions and the
// main frame's navigations from request to commit, finish, failure or crash.

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/URLOrigin.h"
#include "Platform/URLLoading/SiteForCookies.h"
#include "Platform/URLLoading/URLError.h"
#include "Platform/WebKit/DevTools/ChromiumPage.h"
#include "Platform/WebKit/DevTools/CredentialsMarker.h"
#include "Platform/WebKit/DevTools/PageProxy.h"
#include "Platform/WebKit/DevTools/PageScripts.h"
#include "Platform/WebKit/DevTools/ProtocolMapping.h"
#include "Platform/WebKit/DevTools/ProtocolValues.h"
#include "Platform/WebKit/DevTools/SessionDirectory.h"
#include "Platform/WebKit/WKWebsiteDataStore.h"

namespace webpage {

using namespace protocol;

// ---------------------------------------------------------------------------------------------
// Requests

namespace {

// The cache mode a script gave its fetch(), taken off the end of the request's fragment.
std::optional<std::string> takeCacheMode(std::string& fragment) {
    // The last marker counts, as the mode is appended at the end. A fragment of "#part", the
    // marker and "no-store" gives the mode "no-store" and leaves "#part"; with nothing but "#"
    // before the marker the fragment becomes empty, so the URL does not keep a bare "#".
    const auto at = fragment.rfind(pagescripts::cacheModeMarker);
    if (at == std::string::npos)
        return std::nullopt;
    std::string mode = fragment.substr(at + pagescripts::cacheModeMarker.size());
    fragment.erase(at);
    if (fragment == "#")
        fragment.clear();
    return mode;
}

}  // namespace

URLRequest ChromiumPage::requestFromPause(const json::object& request,
                                          std::optional<Bytes> body) const {
    std::string fragment = text(request, "urlFragment");
    // Taken before the URL is built, or the marker would go to the handler as part of the address.
    const auto cacheMode = takeCacheMode(fragment);
    URLRequest result(URL::make(text(request, "url") + fragment));
    result.setHTTPMethod(text(request, "method"));
    if (auto headers = child(request, "headers")) {
        // The proxy's field is left out only when its value matches too; a field of that name
        // which a script set to something else is passed on. Values that are not strings are
        // skipped.
        for (const auto& [name, value] : *headers) {
            // The field that names the page to the page proxy is no server's.
            if (!value.is_string() || (equalsIgnoringCase(name, PageProxy::pageField) &&
                                       !proxyValue_.empty() && value.get_string() == proxyValue_))
                continue;
            result.setValue(std::string(value.get_string()), name);
        }
    }
    if (cacheMode)
        protocol::applyCacheMode(result, *cacheMode);
    if (body)
        result.setHTTPBody(std::move(body));
    // Right for subresources and frames. For a navigation of the main frame onDocumentRequest
    // replaces it with the request's own address.
    result.setMainDocumentURL(mainFrameURL());
    return result;
}

// Sorts the body of a paused request by how its bytes can be had: in the event, in part left out
// of it, to be asked for, or not at all. One unreadable part makes the whole body unreadable. A
// part of 10 bytes followed by one with an omittedLength of 5000 gives omitted, size 5010 and no
// bytes.
PausedBody pausedBody(const json::object& params) {
    PausedBody body;
    auto request = child(params, "request");
    if (!request || !flag(*request, "hasPostData"))
        return body;
    auto entries = request->if_contains("postDataEntries");
    if (!entries || !entries->is_array()) {
        // The event says that there is a body but does not list its parts; withRequestBody then
        // asks the browser for it.
        body.kind = PausedBody::Kind::elsewhere;
        return body;
    }
    body.kind = PausedBody::Kind::inlined;
    for (const auto& entry : entries->get_array()) {
        const auto* fields = entry.is_object() ? &entry.get_object() : nullptr;
        if (auto omitted = fields ? integer(*fields, "omittedLength") : std::nullopt) {
            body.kind = PausedBody::Kind::omitted;
            body.size += static_cast<std::uint64_t>(*omitted);
            continue;
        }
        // The browser could not read this part (a stream, which it never collects).
        auto bytes = fields ? fields->if_contains("bytes") : nullptr;
        if (!bytes || !bytes->is_string())
            return {PausedBody::Kind::unreadable, {}, 0};
        auto decoded = pagescripts::base64Decode(std::string(bytes->get_string()));
        if (!decoded)
            return {PausedBody::Kind::unreadable, {}, 0};
        body.size += decoded->size();
        body.bytes.insert(body.bytes.end(), decoded->begin(), decoded->end());
    }
    // The parts that did come are no use without the rest, but size still counts them all, and
    // prepareUpload is given that total.
    if (body.kind == PausedBody::Kind::omitted)
        body.bytes.clear();
    return body;
}

// The continuation runs at most once, and not at all when the body cannot be read, as the request
// is failed here instead. It may run before this returns or only after a round trip to the
// browser, so it must not hold references to the session or the parameters.
void ChromiumPage::withRequestBody(const std::string& sessionId, const json::object& params,
                                   UniqueFunction<void(std::optional<Bytes>)> continuation) {
    PausedBody body = pausedBody(params);
    switch (body.kind) {
        case PausedBody::Kind::none:
        case PausedBody::Kind::omitted:  // the browser sends it to the relay instead
            continuation(std::nullopt);
            return;
        case PausedBody::Kind::inlined:
            continuation(std::move(body.bytes));
            return;
        case PausedBody::Kind::unreadable:
            failRequest(sessionId, text(params, "requestId"), "Failed");
            return;
        case PausedBody::Kind::elsewhere:
            break;
    }
    // A browser that leaves the body out of the event gives it on request; a request whose body
    // it cannot give fails, as it would have in the browser.
    send(sessionId, "Network.getRequestPostData", {{"requestId", text(params, "networkId")}},
         onMain([continuation = std::move(continuation), sessionId,
                 requestId = text(params, "requestId")](
                    ChromiumPage& page, const json::object* result, ErrorPtr) mutable {
             std::optional<Bytes> body;
             if (result) {
                 // The data is base64 or plain text, as the flag beside it tells. Base64 that does
                 // not decode leaves the body empty and fails the request below.
                 const std::string data = text(*result, "postData");
                 body = flag(*result, "base64Encoded")
                            ? pagescripts::base64Decode(data)
                            : std::optional(Bytes(data.begin(), data.end()));
             }
             if (!body) {
                 page.failRequest(sessionId, requestId, "Failed");
                 return;
             }
             continuation(std::move(body));
         }));
}

// Every paused request enters here, before it is sent or once its response is in. The order of the
// checks matters: responses, the relay's own addresses and uploads are sorted out before a body is
// read or a policy asked.
void ChromiumPage::onRequestPaused(Session& session, const json::object& params) {
    const std::string requestId = text(params, "requestId");
    if (params.contains("responseStatusCode") || params.contains("responseErrorReason")) {
        onDocumentResponse(session, params);
        return;
    }
    if (auto requestObject = child(params, "request")) {
        // A relayed answer's request: the relay answers it.
        if (auto url = URL::make(text(*requestObject, "url"));
            url && ResponseRelay::shared().serves(*url)) {
            // Given to a handler, this request would start a second task for an answer that a task
            // is already delivering.
            continueRequest(session.id, requestId);
            return;
        }
    }
    if (startUpload(session, params))
        return;
    withRequestBody(session.id, params,
                    [weak = weak_from_this(), sessionId = session.id,
                     params](std::optional<Bytes> body) mutable {
                        auto page = weak.lock();
                        if (!page || page->closed_)
                            return;
                        // The body may have taken a round trip, during which onCrash can have
                        // erased the session, so it is looked up again by its id.
                        auto found = page->sessions_.find(sessionId);
                        if (found == page->sessions_.end())
                            return;
                        Session& session = found->second;
                        const std::string requestId = text(params, "requestId");
                        auto requestObject = child(params, "request");
                        if (!requestObject)
                            return;
                        URLRequest request =
                            page->requestFromPause(*requestObject, std::move(body));
                        if (!request.url()) {
                            page->failRequest(sessionId, requestId, "Failed");
                            return;
                        }
                        // Runs before the request is sorted below, so documents, redirects and
                        // subresources all get their cookies and fields. For documents it also has
                        // to read requested_ and nextNavigationTypes_ before onDocumentRequest
                        // takes from them.
                        page->completeRequest(session, params, request);
                        // Tested before the type: a redirected document is still a "Document" and
                        // would otherwise begin a second navigation.
                        if (!text(params, "redirectedRequestId").empty()) {
                            page->onRedirectFollowUp(session, params, std::move(request));
                            return;
                        }
                        const std::string type = text(params, "resourceType");
                        // The browser's own favicon fetch: a web view never asks for one.
                        if (type == "Other" && request.url()->path() == "/favicon.ico") {
                            page->failRequest(sessionId, requestId, "Aborted");
                            return;
                        }
                        // The browser's own request for a link the page asks to save: a
                        // document's, but of no navigation, so the Network domain has no id
                        // for it.
                        if (type == "Document" && !params.contains("networkId")) {
                            page->onSavedLinkRequest(session, params, std::move(request));
                            return;
                        }
                        if (type == "Document") {
                            page->onDocumentRequest(session, params, std::move(request));
                            return;
                        }
                        // Subresources go to their task without a question to the delegate, and
                        // without a navigation that their failure could end.
                        page->startTask(sessionId, params, std::move(request), nullptr);
                    });
}

// Adds what the browser's event leaves out of a request: its destination, whether cookies apply,
// the site they are judged by and, for a reconnecting event stream, the last event id. The request
// is changed in place.
void ChromiumPage::completeRequest(const Session& session, const json::object& params,
                                   URLRequest& request) {
    const std::string type = text(params, "resourceType");
    const std::string frameId = text(params, "frameId");
    // What kind of request this is, as browsers tell servers; handlers tell a script's request
    // from a document by it.
    if (!request.value("Sec-Fetch-Dest")) {
        if (auto destination = fetchDestination(type, frameId == targetId_))
            request.setValue(*destination, "Sec-Fetch-Dest");
    }
    // A handler attaches the cookies it keeps only where the browser would send its own. (A
    // request the browser loads itself needs no marker, and its host is given none.)
    if (handlerFor(request.url()) && isProxied()) {
        // No markers in the page proxy's context: the browser's cookies and the script's modes
        // tell. A script's word that its request goes with credentials to another origin is
        // taken only where its answer's check is the proxy's.
        CredentialsMarker::removeFrom(request);
        auto modes = ScriptModes::takeFrom(request);
        // "include" is dropped rather than believed, so judge decides as it would for a script
        // that named no mode.
        if (modes.credentials == "include")
            modes.credentials.reset();
        if (modes.cache)
            protocol::applyCacheMode(request, *modes.cache);
        request.setHTTPShouldHandleCookies(
            CredentialsMarker::judge(request, type, modes.credentials));
    } else if (handlerFor(request.url())) {
        request.setHTTPShouldHandleCookies(
            CredentialsMarker::shared().takeFrom(request, type, connection_));
    }
    // The site by which the answer's SameSite cookies are kept: a top-level navigation's own,
    // a frame's navigation that of the frame above it, any other request its frame's.
    const auto frame = frames_.find(frameId);
    if (type == "Document" && frameId == targetId_) {
        request.setSiteForCookies(SiteForCookies::of(*request.url()));
    } else if (frame == frames_.end()) {
        // onFrameNavigated records frames when they commit, so a frame still waiting for its first
        // document may be unknown here, and the site is worked out from the request itself.
        request.setSiteForCookies(siteForCookiesOfRequest(request));
    } else {
        request.setSiteForCookies(
            siteForCookiesOfFrame(type == "Document" ? frame->second.parentId : frameId));
    }
    // A document the browser loads itself gets them from its network stack.
    if (type == "Document" && handlerFor(request.url()))
        completeNavigationRequest(params, request);
    // The id is handed out once and then erased. A redirect's follow-up is passed over here, as
    // the lookup belongs to the first request of a connection.
    if (isEventStreamRequest(request) && text(params, "redirectedRequestId").empty()) {
        auto found = eventStreamIds_.find(eventStreamKey(session.id, frameId, *request.url()));
        if (found != eventStreamIds_.end()) {
            request.setValue(found->second, "Last-Event-ID");
            eventStreamIds_.erase(found);
        }
    }
}

// Works out the fetch metadata of a navigation. Its relation to whoever started it is kept in
// navigationSites_ under the network id, which stays the same through redirects, so each hop can
// build on the one before.
void ChromiumPage::completeNavigationRequest(const json::object& params, URLRequest& request) {
    const std::string frameId = text(params, "frameId");
    const std::string networkId = text(params, "networkId");
    if (!request.value("Accept-Language"))
        request.setValue(acceptLanguageField(preferredLanguages()), "Accept-Language");
    NavigationStart start;
    // Used up by the first request of the navigation; a redirect finds no entry and works with an
    // empty start.
    if (auto found = navigationStarts_.find(networkId); found != navigationStarts_.end()) {
        start = found->second;
        navigationStarts_.erase(found);
    }
    const bool redirected = !text(params, "redirectedRequestId").empty();
    std::string site;
    if (auto found = navigationSites_.find(networkId); found != navigationSites_.end()) {
        // A site is inherited through a redirect only. A first request under the same id drops the
        // old entry and starts afresh.
        if (redirected)
            site = found->second;
        navigationSites_.erase(found);
    }
    // Who started it: the application (a load, a reload, a step through the history of the
    // main frame), or a document of the page, which the browser tells (a parser, a script, a
    // person's click: Page.frameRequestedNavigation), named by its referrer when it gives one.
    const bool isMain = frameId == targetId_;
    // Only looked at, not taken: onDocumentRequest runs after this and still needs the type for
    // its action.
    const auto started = nextNavigationTypes_.find(frameId);
    const bool byDocument = started != nextNavigationTypes_.end() &&
                            started->second != WKNavigationType::reload &&
                            started->second != WKNavigationType::backForward;
    // A waiting load() or reload() of this very document marks the navigation as the
    // application's, even if a document's navigation of the frame was noted as well.
    const bool asked = isMain && requested_ && !requested_->withoutRequest &&
                       requested_->request.url() &&
                       sameDocument(*requested_->request.url(), *request.url());
    const bool byApplication = isMain && (asked || !byDocument);
    // "none" outlives redirects: the next hop reads it from navigationSites_ and skips the
    // comparison below.
    if (!redirected && byApplication)
        site = "none";
    // The initiator is the first of these that is known: the Referer, the document whose parser
    // started it, then the page itself for the main frame or the parent document for a frame.
    if (site != "none") {
        std::optional<URL> initiator;
        if (auto referrer = request.value("Referer"))
            initiator = URL::make(*referrer);
        if (!initiator && !start.parserURL.empty())
            initiator = URL::make(start.parserURL);
        if (!initiator && isMain) {
            initiator = url_;
        } else if (!initiator) {
            const auto frame = frames_.find(frameId);
            const auto parent =
                frame == frames_.end() ? frames_.end() : frames_.find(frame->second.parentId);
            // A frame directly in the page, or one whose parent is unknown, is compared with the
            // page's address; a deeper one with the origin recorded for its parent.
            initiator = parent == frames_.end() || parent->first == targetId_
                            ? url_
                            : URL::make(parent->second.origin);
        }
        // The furthest from the initiator of every address on the way.
        const std::string here = !initiator                                 ? "cross-site"
                                 : isSameOrigin(*initiator, *request.url()) ? "same-origin"
                                 : SiteForCookies::of(*initiator).isFirstPartyFor(*request.url())
                                     ? "same-site"
                                     : "cross-site";
        // A chain that goes same-origin, cross-site, same-origin ranks 0, 2, 0 and stays
        // "cross-site" at its end: a later hop can raise the value but not lower it.
        const auto rank = [](const std::string& value) {
            return value == "cross-site" ? 2 : value == "same-site" ? 1 : 0;
        };
        if (site.empty() || rank(here) > rank(site))
            site = here;
    }
    // A navigation that is not redirected leaves its entry behind, so the map is held to 64: one
    // entry goes before the new one is added.
    if (navigationSites_.size() >= 64)
        navigationSites_.erase(navigationSites_.begin());
    // Stored before the check for secure origins. A hop over plain http gets no metadata itself,
    // but still counts for an https address it redirects to.
    navigationSites_[networkId] = site;
    // The fetch metadata goes to secure origins only.
    if (!isPotentiallyTrustworthy(*request.url()))
        return;
    request.setValue(site, "Sec-Fetch-Site");
    request.setValue("navigate", "Sec-Fetch-Mode");
    if (byApplication || start.userActivated)
        request.setValue("?1", "Sec-Fetch-User");
}

// Without a delegate or a view the default policy is given at once, and a delegate on the main
// thread may answer at once too. Callers therefore record the request in pendingPolicies_ before
// they call this.
void ChromiumPage::askActionPolicy(const WKNavigationAction& action,
                                   UniqueFunction<void(WKNavigationActionPolicy)> decided) {
    auto delegate = navigationDelegate();
    auto webView = view();
    if (!delegate || !webView) {
        decided(WKNavigationDelegate::defaultPolicy(action));
        return;
    }
    delegate->decidePolicyForNavigationAction(
        webView, action, [decided = std::move(decided)](WKNavigationActionPolicy policy) mutable {
            // A decision may come from any thread; the page acts on the main queue.
            if (Thread::isMainThread()) {
                decided(policy);
            } else {
                DispatchQueue::main()->async(
                    [decided = std::move(decided), policy]() mutable { decided(policy); });
            }
        });
}

void ChromiumPage::onDocumentRequest(Session& session, const json::object& params,
                                     URLRequest request) {
    const std::string requestId = text(params, "requestId");
    const std::string frameId = text(params, "frameId");
    // A record here means that the request carries on a link being saved. It goes the way of a
    // redirect, and no navigation is started for it.
    if (auto savedLink = followSavedLink(session.id, frameId, request.url())) {
        onRedirectFollowUp(session, params, std::move(request), std::move(savedLink));
        return;
    }
    const bool isMain = frameId == targetId_;
    WKNavigationType type = WKNavigationType::other;
    // Taken out with its use, or the frame's next navigation would be given this one's type.
    if (auto found = nextNavigationTypes_.find(frameId); found != nextNavigationTypes_.end()) {
        type = found->second;
        nextNavigationTypes_.erase(found);
    }
    std::optional<NavigationState> candidate;
    if (isMain) {
        if (requested_ && !requested_->withoutRequest && requested_->request.url() &&
            sameDocument(*requested_->request.url(), *request.url())) {
            // The waiting load becomes this request's navigation, so the delegate is told of the
            // same WKNavigation that load() returned. A request for some other document leaves
            // requested_ waiting.
            candidate = std::move(requested_);
            requested_.reset();
            // The caller's method, fields and body, with what the browser adds.
            URLRequest merged = candidate->request;
            // The caller's fields win: an Accept-Language set by the application stays, and the
            // browser's is added only where there is none.
            for (const auto& [name, value] : request.allHTTPHeaderFields()) {
                if (!merged.value(name))
                    merged.setValue(value, name);
            }
            merged.setMainDocumentURL(merged.url());
            request = std::move(merged);
            type = candidate->type;
        } else {
            candidate = NavigationState{};
            // The page started this one itself, so there is no WKNavigation from load() and the
            // delegate gets a new one.
            candidate->navigation = std::make_shared<WKNavigation>();
            candidate->type = type;
            request.setMainDocumentURL(request.url());
        }
        candidate->request = request;
        // onLoadingFailed finds the navigation by these two. The interception id is added in
        // onActionDecided, once the navigation is allowed.
        candidate->networkId = text(params, "networkId");
        candidate->sessionId = session.id;
    }
    WKNavigationAction action(request, type, frameInfo(isMain ? targetId_ : frameId),
                              frameInfo(frameId));
    // Has to be there before the question is put, as the answer can come inside the call and
    // onActionDecided drops an answer without an entry.
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, text(params, "networkId")};
    askActionPolicy(action, [weak = weak_from_this(), sessionId = session.id, params,
                             request = std::move(request), candidate = std::move(candidate)](
                                WKNavigationActionPolicy policy) mutable {
        if (auto page = weak.lock()) {
            page->onActionDecided(policy, sessionId, params, std::move(request),
                                  std::move(candidate));
        }
    });
}

// A document served natively has no address in the browser, which then counts it as public and
// refuses its connections to local servers (WebSockets, which go to the network), its own server
// included. The main frame's document whose server is local may reach the address space of that
// server, and only that one (a loopback page no private network, a private page no loopback
// service), as it could had the browser loaded it itself; a public page reaches no local address.
void ChromiumPage::allowOwnAddressSpace(const URL& url) {
    auto origin = URLOrigin::of(url);
    if (!origin)
        return;
    const char* permission = nullptr;
    switch (addressSpaceOf(origin->host)) {
        case AddressSpace::loopback:
            permission = "loopback-network";
            break;
        case AddressSpace::local:
            permission = "local-network";
            break;
        case AddressSpace::publicSpace:
            return;
    }
    json::object params{{"permission", json::object{{"name", permission}}},
                        {"setting", "granted"},
                        {"origin", origin->text()}};
    // Sent without a session id, as the command is one for the browser as a whole and not for a
    // page.
    send({}, "Browser.setPermission", std::move(params));
}

// Carries out the delegate's answer. Erasing the pending entry is also the test of whether the
// answer still counts: onLoadingFailed removes the entry when the browser gives the request up.
void ChromiumPage::onActionDecided(WKNavigationActionPolicy policy, const std::string& sessionId,
                                   const json::object& params, URLRequest request,
                                   std::optional<NavigationState> candidate) {
    const std::string requestId = text(params, "requestId");
    // Gone meanwhile: the page gave up the request, or the web view closed.
    if (closed_ || pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
        return;
    const bool served = static_cast<bool>(handlerFor(request.url()));
    if (policy == WKNavigationActionPolicy::download && served) {
        // No navigation: the handler's answer goes to a download.
        const std::string frameId = text(params, "frameId");
        WKNavigationAction action(request, candidate ? candidate->type : WKNavigationType::other,
                                  frameInfo(frameId), frameInfo(frameId));
        std::shared_ptr<OutputStream> upload;
        // A body left out of the event has to be prepared for before the request is moved into the
        // task, with the full size that pausedBody counted.
        if (const PausedBody body = pausedBody(params); body.kind == PausedBody::Kind::omitted)
            upload = prepareUpload(request, body.size);
        startTask(sessionId, params, std::move(request), nullptr, std::move(upload),
                  std::move(action));
        return;
    }
    // Comes after the download case, so a download of an address that no handler serves is aborted
    // here along with the refusals.
    if (policy != WKNavigationActionPolicy::allow) {
        failRequest(sessionId, requestId, "Aborted");
        return;
    }
    if (candidate) {
        // onRedirectFollowUp and onDocumentResponse recognise the navigation by this id.
        candidate->interceptionId = requestId;
        // The delegate is told of the start in here and may close the page or stop loading, which
        // empties current_; the checks after it keep the request from going on for a navigation
        // that is gone.
        startNavigation(std::move(*candidate));
        if (closed_ || !current_)
            return;
    }
    if (served) {
        if (candidate && request.url())
            allowOwnAddressSpace(*request.url());
        // A form's large body: the browser sends it to the relay once the task starts.
        std::shared_ptr<OutputStream> upload;
        if (const PausedBody body = pausedBody(params); body.kind == PausedBody::Kind::omitted)
            upload = prepareUpload(request, body.size);
        // Only a main frame's document ties its task to current_. A frame's document runs without
        // one, so its failure does not end the page's navigation.
        startTask(sessionId, params, std::move(request), candidate ? &current_ : nullptr,
                  std::move(upload));
    } else {
        const bool fromLoad = candidate && current_ && current_->fromLoad;
        continueRequest(sessionId, requestId, &request, fromLoad);
    }
}

// Makes the state the page's current navigation and reports its start. A navigation still under
// way is ended first, while current_ still holds it, so its failure is reported before the new one
// starts.
void ChromiumPage::startNavigation(NavigationState state) {
    // A new navigation ends the one before it.
    endNavigation(
        URLError::make(URLError::cancelled, current_ ? current_->request.url() : std::nullopt));
    state.phase = NavigationState::Phase::provisional;
    // Kept apart, since the state is moved into current_ before the delegate is called.
    auto navigation = state.navigation;
    url_ = state.request.url();
    loading_ = true;
    // Set before the delegate hears of it, so that a stopLoading() from inside its method finds
    // this navigation and ends it.
    current_ = std::move(state);
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->didStartProvisionalNavigation(webView, navigation);
    }
}

void ChromiumPage::endNavigation(ErrorPtr error) {
    if (!current_)
        return;
    // Moved out before the task is stopped and the delegate called. A call that comes back here
    // meanwhile finds no navigation, so one failure is reported and not two.
    NavigationState state = std::move(*current_);
    current_.reset();
    loading_ = false;
    if (state.task && !state.task->done)
        stopTask(state.task);
    auto webView = view();
    auto delegate = navigationDelegate();
    if (!delegate || !webView)
        return;
    // The commit decides which failure is reported: after it the page shows the new document,
    // before it still the old one.
    if (state.phase == NavigationState::Phase::committed) {
        delegate->didFailNavigation(webView, state.navigation, std::move(error));
    } else {
        delegate->didFailProvisionalNavigation(webView, state.navigation, std::move(error));
    }
}

void ChromiumPage::onRedirectFollowUp(Session& session, const json::object& params,
                                      URLRequest request, std::shared_ptr<TaskRecord> record) {
    const std::string requestId = text(params, "requestId");
    const std::string redirectedFrom = text(params, "redirectedRequestId");
    // A task waiting on a redirect remembers the request it came from. The search is skipped when
    // the caller passed a record, as for a saved link.
    for (auto it = tasks_.begin(); !record && it != tasks_.end(); ++it) {
        if (it->second->sessionId == session.id && it->second->redirectedFrom == redirectedFrom)
            record = it->second;
    }
    // A main frame's document that the browser loads itself has no task, so the navigation is
    // matched by its last interception id instead. Redirects that match neither simply go on.
    const bool isMainNetworkRedirect = !record && current_ && current_->sessionId == session.id &&
                                       current_->interceptionId == redirectedFrom;
    if (!record && !isMainNetworkRedirect) {
        continueRequest(session.id, requestId, &request);
        return;
    }
    const std::string frameId = text(params, "frameId");
    const bool isDocument = text(params, "resourceType") == "Document";
    if (isMainNetworkRedirect) {
        // Each hop is paused under a new id. With hops r1, r2 and r3, r3 names r2 as its source,
        // so current_ must have moved on to r2 for r3 to be matched.
        current_->interceptionId = requestId;
        auto webView = view();
        if (auto delegate = navigationDelegate(); delegate && webView) {
            delegate->didReceiveServerRedirectForProvisionalNavigation(webView,
                                                                       current_->navigation);
        }
        // The delegate may have closed the page, stopped the navigation or started another; the
        // redirect is then no longer this navigation's.
        if (closed_ || !current_ || current_->interceptionId != requestId)
            return;
    }
    // Holds its own copies, the request among them, as the answer may come after this method has
    // returned and the request is moved into the action further down.
    auto proceed = [weak = weak_from_this(), sessionId = session.id, requestId, record,
                    isMainNetworkRedirect,
                    followUp = request](WKNavigationActionPolicy policy) mutable {
        auto page = weak.lock();
        if (!page || page->closed_)
            return;
        if (page->pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
            return;
        // A download follows its redirects.
        if (policy == WKNavigationActionPolicy::download && record && record->downloadAction)
            policy = WKNavigationActionPolicy::allow;
        if (policy != WKNavigationActionPolicy::allow) {
            page->failRequest(sessionId, requestId, "Aborted");
            if (record)
                page->stopTask(record);
            // A refusal ends the page's navigation only if the redirect belonged to it. For a
            // frame's document just the request fails and its task stops.
            const bool isCurrent = page->current_ && ((record && page->current_->task == record) ||
                                                      isMainNetworkRedirect);
            if (isCurrent)
                page->endNavigation(
                    makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
            return;
        }
        if (!record) {
            page->continueRequest(sessionId, requestId, &followUp);
            return;
        }
        // The task ended while the delegate was deciding, so no handler is left to answer this
        // request.
        if (record->done) {
            page->failRequest(sessionId, requestId, "Aborted");
            return;
        }
        // The task's answer has to go to the request that is paused now, no longer to the one that
        // was redirected.
        record->interceptionId = requestId;
        // An event stream connects again where it was sent, with its last id.
        if (record->eventStream && followUp.url())
            record->eventStreamKey = eventStreamKey(sessionId, record->frameId, *followUp.url());
        // The handler loads the browser's request, with the browser's own cookies for it.
        if (auto decision = std::move(record->pendingDecision))
            decision(std::move(followUp));
        // Runs whether or not a decision was waiting, now that the record has the new paused
        // request.
        page->pumpTask(record);
    };
    // A body too long for the event cannot follow a redirect: the browser's request fails, as
    // one whose body cannot be read again does.
    if (record && pausedBody(params).kind == PausedBody::Kind::omitted) {
        failRequest(session.id, requestId, "Failed");
        stopTask(record);
        return;
    }
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, text(params, "networkId")};
    // A subresource's redirect asks nobody but still passes through proceed, which returns early
    // without the pending entry made above.
    if (!isDocument) {
        proceed(WKNavigationActionPolicy::allow);
        return;
    }
    WKNavigationAction action(std::move(request), WKNavigationType::other,
                              frameInfo(frameId == targetId_ ? targetId_ : frameId),
                              frameInfo(frameId));
    askActionPolicy(action, std::move(proceed));
}

void ChromiumPage::onDocumentResponse(Session& session, const json::object& params) {
    // Network mode: the browser loaded a document itself; the delegate decides on its response.
    const std::string requestId = text(params, "requestId");
    const auto status = integer(params, "responseStatusCode");
    // The delegate may hear of the redirect in here and close the page, hence the check after it.
    if (status && *status >= 300 && *status < 400) {
        askForApplicationRedirect(params);
        if (closed_)
            return;
    }
    // Nothing is asked about a redirect or a failed load. The browser follows the redirect itself,
    // and its next request comes back through onRequestPaused.
    if (!status || (*status >= 300 && *status < 400) || params.contains("responseErrorReason")) {
        continueRequest(session.id, requestId);
        return;
    }
    auto requestObject = child(params, "request");
    auto url = requestObject ? URL::make(text(*requestObject, "url")) : std::nullopt;
    auto webView = view();
    auto delegate = navigationDelegate();
    if (!url || !delegate || !webView) {
        continueRequest(session.id, requestId);
        return;
    }
    HTTPURLResponse::HeaderLines lines;
    if (auto headers = params.if_contains("responseHeaders"); headers && headers->is_array()) {
        for (const auto& header : headers->get_array()) {
            if (header.is_object()) {
                lines.emplace_back(text(header.get_object(), "name"),
                                   text(header.get_object(), "value"));
            }
        }
    }
    auto response =
        HTTPURLResponse::make(*url, static_cast<int>(*status), "HTTP/1.1", std::move(lines));
    const std::string frameId = text(params, "frameId");
    const bool isMain = frameId == targetId_;
    pendingPolicies_[taskKey(session.id, requestId)] = {session.id, text(params, "networkId")};
    // The answer is put on the main queue even when it is given there, so nothing below runs
    // inside the delegate's call. The response headers are copied into the handler, as the event
    // they belong to does not last until then.
    delegate->decidePolicyForNavigationResponse(
        webView, WKNavigationResponse(response, isMain),
        [weak = weak_from_this(), sessionId = session.id, requestId, isMain, frameId, response,
         headers = params.if_contains("responseHeaders")
                       ? *params.if_contains("responseHeaders")
                       : json::value()](WKNavigationResponsePolicy policy) {
            DispatchQueue::main()->async(
                [weak, sessionId, requestId, isMain, frameId, response, headers, policy] {
                    auto page = weak.lock();
                    if (!page || page->closed_)
                        return;
                    if (page->pendingPolicies_.erase(taskKey(sessionId, requestId)) == 0)
                        return;
                    if (policy == WKNavigationResponsePolicy::allow) {
                        page->continueRequest(sessionId, requestId);
                        return;
                    }
                    if (policy == WKNavigationResponsePolicy::download) {
                        // The browser loads it into its folder as an attachment, and the download
                        // takes it from there (offerDownload).
                        page->saveResponse(sessionId, requestId, frameId, response, headers);
                    } else {
                        page->failRequest(sessionId, requestId, "Aborted");
                    }
                    // The id is compared because a newer navigation may have taken over current_
                    // while the delegate decided; that one has to go on.
                    if (isMain && page->current_ && page->current_->interceptionId == requestId) {
                        page->endNavigation(
                            makeWebKitError(WebKitErrorCode::frameLoadInterruptedByPolicyChange));
                    }
                });
        });
}

// The browser gave up a request: its pending question is forgotten, its task stopped, and the
// navigation ended if the request was the page's document.
void ChromiumPage::onLoadingFailed(Session& session, const json::object& params) {
    // The event calls it requestId, but it is the Network domain's id, not the one that paused
    // requests are continued or failed by.
    const std::string networkId = text(params, "requestId");
    // The entries are keyed by interception id, so they are searched by the network id stored in
    // them. An answer that still comes then finds no entry and is dropped.
    std::erase_if(pendingPolicies_, [&](const auto& entry) {
        return entry.second.sessionId == session.id && entry.second.networkId == networkId;
    });
    if (auto found = tasks_.find(taskKey(session.id, networkId)); found != tasks_.end()) {
        auto record = found->second;
        const bool isCurrent = current_ && current_->task == record;
        stopTask(record);
        if (isCurrent)
            endNavigation(URLError::make(URLError::cancelled, current_->request.url()));
        return;
    }
    // Reached for documents the browser loads itself, which have no task. After the commit the
    // document is in place, and this event no longer ends its navigation.
    if (current_ && current_->sessionId == session.id && current_->networkId == networkId &&
        current_->phase == NavigationState::Phase::provisional) {
        endNavigation(
            flag(params, "canceled")
                ? URLError::make(URLError::cancelled, current_->request.url())
                : urlErrorForNetError(text(params, "errorText"), current_->request.url()));
    }
}

// ---------------------------------------------------------------------------------------------
// Navigations

std::shared_ptr<WKNavigation> ChromiumPage::load(const URLRequest& request) {
    // The load is only noted here. It becomes current_ when its document request is paused and
    // allowed, when its frame commits without a request, or when Page.navigate reports a failure.
    // Without a URL there is no navigation and nullptr is returned.
    const auto url = request.url();
    if (!url)
        return nullptr;
    auto navigation = std::make_shared<WKNavigation>();
    NavigationState state;
    state.navigation = navigation;
    state.request = request;
    state.fromLoad = true;
    // Where the scheme is not one that gets paused, no document request comes to start the
    // navigation; onFrameNavigated starts it at the commit instead.
    state.withoutRequest = !isFetchScheme(schemeOf(url));
    // Replaces a load that is still waiting. The reply to the earlier one then finds another
    // navigation here and is ignored.
    requested_ = std::move(state);
    url_ = url;
    loading_ = true;
    navigateWhenReady(navigation, *url);
    return navigation;
}

void ChromiumPage::navigateWhenReady(const std::shared_ptr<WKNavigation>& navigation,
                                     const URL& url) {
    whenReady([weak = weak_from_this(), navigation, url] {
        auto page = weak.lock();
        if (!page)
            return;
        page->send(page->mainSessionId_, "Page.navigate", {{"url", url.absoluteString()}},
                   page->onMain([navigation, url](ChromiumPage& page, const json::object* result,
                                                  ErrorPtr error) {
                       page.onNavigateReply(navigation, url, result, std::move(error));
                   }));
    });
}

void ChromiumPage::onNavigateReply(const std::shared_ptr<WKNavigation>& navigation, const URL& url,
                                   const json::object* result, ErrorPtr error) {
    // The reply matters only while the load still waits. Once its document request or its commit
    // took it, or a newer load replaced it, the outcome is reported elsewhere.
    if (!requested_ || requested_->navigation != navigation)
        return;
    const std::string errorText = result ? text(*result, "errorText") : std::string();
    if (!error && errorText.empty())
        return;
    // It failed before its document was asked for (an unusable URL, say).
    NavigationState state = std::move(*requested_);
    requested_.reset();
    // Started only to be ended, so that the delegate hears of a provisional navigation before that
    // navigation's failure.
    startNavigation(std::move(state));
    // An error of the command itself is reported as a bad URL; an error text in the reply names a
    // network error and is translated.
    endNavigation(error ? URLError::make(URLError::badURL, url)
                        : urlErrorForNetError(errorText, url));
}

std::shared_ptr<WKNavigation> ChromiumPage::reload() {
    // A page whose browser went loads the document it showed then, whatever a new browser may
    // have opened for it since.
    auto current = crashed_ && shownWhenBrowserWent_ ? shownWhenBrowserWent_ : mainFrameURL();
    // There is nothing to load again on a page that has no address or shows the blank document;
    // the caller gets nullptr and no state changes.
    if (!current || current->absoluteString() == "about:blank")
        return nullptr;
    auto navigation = std::make_shared<WKNavigation>();
    NavigationState state;
    state.navigation = navigation;
    state.request = URLRequest(current);
    state.type = WKNavigationType::reload;
    state.fromLoad = true;
    state.withoutRequest = !isFetchScheme(schemeOf(current));
    // As with load(), the paused document request finds it here, so the WKNavigation returned
    // below is the one the delegate hears of.
    requested_ = std::move(state);
    loading_ = true;
    // A page whose browser went starts on a blank target: its document is loaded again there.
    if (!ready_) {
        navigateWhenReady(navigation, *current);
        return navigation;
    }
    whenReady([weak = weak_from_this()] {
        if (auto page = weak.lock())
            page->send(page->mainSessionId_, "Page.reload");
    });
    return navigation;
}

void ChromiumPage::stopLoading() {
    // Dropped first, so a late reply to Page.navigate finds no load waiting and reports no failure
    // after the stop.
    requested_.reset();
    if (ready_)
        send(mainSessionId_, "Page.stopLoading");
    endNavigation(URLError::make(URLError::cancelled, current_ ? current_->request.url() : url_));
    // endNavigation returns early when no navigation is current, which would leave the flag that
    // load() set for one still waiting.
    loading_ = false;
}

void ChromiumPage::onFrameRequestedNavigation(const json::object& params) {
    const std::string frameId = text(params, "frameId");
    // Noted ahead of the document request: completeNavigationRequest reads it to tell who started
    // the navigation, and onDocumentRequest takes it for the action's type.
    nextNavigationTypes_[frameId] = navigationTypeForReason(text(params, "reason"));
    auto url = URL::make(text(params, "url"));
    const std::string scheme = schemeOf(url);
    if (!url || isBrowserScheme(scheme))
        return;
    // mailto:, tel: and application schemes never load here; the delegate still hears of them,
    // as it may hand them to another application.
    WKNavigationAction action(URLRequest(url), nextNavigationTypes_[frameId], frameInfo(frameId),
                              frameInfo(frameId));
    // No document request will follow to take this note, and left in place it would be given to
    // the frame's next navigation.
    nextNavigationTypes_.erase(frameId);
    // The answer changes nothing, as the browser will not load the address either way.
    askActionPolicy(action, [](WKNavigationActionPolicy) {});
}

void ChromiumPage::askForApplicationRedirect(const json::object& params) {
    // The browser cannot follow a redirect to an application's scheme, so it would never ask for
    // it; the delegate still hears of it, as it may take it up (an authentication callback).
    auto requestObject = child(params, "request");
    auto base = requestObject ? URL::make(text(*requestObject, "url")) : std::nullopt;
    auto headers = params.if_contains("responseHeaders");
    if (!base || !headers || !headers->is_array())
        return;
    for (const auto& header : headers->get_array()) {
        if (!header.is_object() || asciiLowercase(text(header.get_object(), "name")) != "location")
            continue;
        auto target = URL::make(text(header.get_object(), "value"), *base);
        if (!target || isBrowserScheme(schemeOf(target)))
            return;
        const std::string frameId = text(params, "frameId");
        WKNavigationAction action(URLRequest(target), WKNavigationType::other, frameInfo(frameId),
                                  frameInfo(frameId));
        askActionPolicy(action, [](WKNavigationActionPolicy) {});
        return;
    }
}

// Records the committed document of any frame and, for the main frame, moves the navigation from
// provisional to committed.
void ChromiumPage::onFrameNavigated(Session& session, const json::object& params) {
    auto frame = child(params, "frame");
    if (!frame)
        return;
    const std::string frameId = text(*frame, "id");
    const std::string url = text(*frame, "url") + text(*frame, "urlFragment");
    const std::string origin = text(*frame, "securityOrigin");
    // Done before the main frame is singled out, because the cookie and fetch sites of requests in
    // other frames are worked out from these entries.
    frames_[frameId] = Frame{text(*frame, "parentId"), url, origin};
    // A new document starts its event streams afresh.
    const std::string streamsOfFrame = eventStreamsOfFrame(session.id, frameId);
    std::erase_if(eventStreamIds_,
                  [&](const auto& entry) { return entry.first.starts_with(streamsOfFrame); });
    if (frameId != targetId_ || !session.isMain)
        return;
    // The browser's error page is not the document that was asked for. Taken as a commit, it would
    // put its own address in url_ and turn a provisional failure into a committed one.
    if (url.starts_with("chrome-error:"))
        return;
    // A crash is over once a real document is in place. From here on reload() uses the page's
    // address again and scripts are accepted.
    crashed_ = false;
    shownWhenBrowserWent_.reset();
    // Opaque origins, written as "null" or "://", and empty ones are not noted with the data
    // store.
    if (!origin.empty() && origin != "null" && origin != "://") {
        configuration_->websiteDataStore()->noteOrigin(origin);
    }
    if (requested_ && requested_->withoutRequest) {
        NavigationState state = std::move(*requested_);
        requested_.reset();
        // Start and commit come together for a load without a request: this makes it provisional,
        // and the code below commits it at once, unless the delegate stopped it in between.
        startNavigation(std::move(state));
        if (closed_ || !current_)
            return;
    }
    // A commit that belongs to no provisional navigation only updates the address; the delegate is
    // not told.
    if (!current_ || current_->phase != NavigationState::Phase::provisional) {
        url_ = URL::make(url);
        return;
    }
    current_->phase = NavigationState::Phase::committed;
    // onLifecycleEvent compares it, so that a late "load" of the document before does not finish
    // this navigation.
    current_->loaderId = text(*frame, "loaderId");
    url_ = URL::make(url);
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->didCommitNavigation(webView, current_->navigation);
    }
}

void ChromiumPage::onLifecycleEvent(const json::object& params) {
    if (text(params, "name") != "load" || text(params, "frameId") != targetId_)
        return;
    if (!current_ || current_->phase != NavigationState::Phase::committed ||
        current_->loaderId != text(params, "loaderId")) {
        return;
    }
    auto navigation = current_->navigation;
    // Cleared before the delegate hears of the finish, so that a load it starts from there is not
    // undone afterwards.
    current_.reset();
    // A load that still waits for its document request keeps the page loading, though the one
    // before it has finished.
    loading_ = requested_.has_value();
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->didFinishNavigation(webView, navigation);
    }
}

void ChromiumPage::onCrash() {
    // Set before any handler is called: a script that a failed evaluation's handler starts is then
    // refused at once and not queued for a process that is gone.
    crashed_ = true;
    stopEveryTask();
    requested_.reset();
    // Dropped without a failure call, as the delegate hears of the ended process below instead.
    current_.reset();
    loading_ = false;
    // The main session is kept and loses just the contexts of the documents that are gone. The
    // other sessions also leave the shared directory, each before its erase makes the iterator
    // invalid.
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->first == mainSessionId_) {
            it->second.contextFrames.clear();
            it->second.contextOrigins.clear();
            it->second.contextDocuments.clear();
            ++it;
        } else {
            SessionDirectory::shared().remove(it->first);
            it = sessions_.erase(it);
        }
    }
    // With false the handlers run right here, before the delegate is told of the end.
    failEvaluations(WKErrorCode::webContentProcessTerminated, false);
    auto webView = view();
    if (auto delegate = navigationDelegate(); delegate && webView) {
        delegate->webViewWebContentProcessDidTerminate(webView);
    }
}

void ChromiumPage::terminateContentProcess() {
    // Waits for the page to be ready, as there is no process to end before that. No state is
    // changed here; letting go of tasks, sessions and evaluations is the work of onCrash.
    whenReady([weak = weak_from_this()] {
        if (auto page = weak.lock())
            page->send(page->mainSessionId_, "Page.crash");
    });
}

}  // namespace webpage
