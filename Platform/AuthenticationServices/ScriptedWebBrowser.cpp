/*
 * Runs a scripted sign-in over plain HTTP: a visit loads a URL, hands each answer to a script as a
 * page, and turns the script's action into the next request until the callback scheme, an error or
 * a close ends it. HTML is read by text search on a lower-cased copy, whose offsets are then used
 * on the original text. The browser holds what visits share, namely the script, the history, the
 * visited sites and the kept cookie jar, and guards the first three with its mutex. A visit keeps
 * its own URL session, step count and list of submitted forms, and reports its result once.
 */
#include "Platform/AuthenticationServices/ScriptedWebBrowser.h"

#include <algorithm>
#include <atomic>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/URLLoading/URLResponse.h"
#include "Platform/URLLoading/URLSession.h"
#include "Platform/URLLoading/URLSessionConfiguration.h"
#include "Platform/URLLoading/URLSessionDelegate.h"
#include "Platform/URLLoading/URLSessionTask.h"

namespace {

// A page script that never reaches the callback must not loop forever.
constexpr int maximumSteps = 40;

std::string decodedEntities(std::string text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}};
    for (const auto& [entity, replacement] : entities) {
        // The search resumes one character past the replacement, so text it has just produced is
        // not matched again for the same entity: "&amp;amp;" becomes "&amp;" in this pass, not
        // "&".
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string_view(entity).size(), replacement);
    }
    return text;
}

// The value of `name` in the attribute text of one tag.
std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
    // Matching runs on the lower-cased copy, so `name` must be given in lower case; values are cut
    // from `tag` itself and keep their case.
    const std::string lower = asciiLowercase(tag);
    for (auto at = lower.find(name + "="); at != std::string::npos;
         at = lower.find(name + "=", at + 1)) {
        // The name must start the text or follow white space, or a search for "name" would stop at
        // "data-name=".
        if (at > 0 && !isASCIISpace(lower[at - 1]))
            continue;
        auto start = at + name.size() + 1;
        // Callers pass the tag without its closing '>', so "value=" can be the very end of the
        // text; that counts as present but empty.
        if (start >= tag.size())
            return std::string();
        const char quote = tag[start];
        if (quote == '"' || quote == '\'') {
            const auto end = tag.find(quote, start + 1);
            // A quote that never closes gives no value at all, not the rest of the tag.
            if (end == std::string::npos)
                return std::nullopt;
            return decodedEntities(tag.substr(start + 1, end - start - 1));
        }
        // An unquoted value ends at white space or '>': in "type=password name=pw" the type is
        // "password".
        auto end = start;
        while (end < tag.size() && !isASCIISpace(tag[end]) && tag[end] != '>')
            ++end;
        return decodedEntities(tag.substr(start, end - start));
    }
    return std::nullopt;
}

// Serves both ways of sending a form: as the query of a GET and as the body of a POST. A form
// without a query string to give yields an empty string.
std::string encodedForm(const std::vector<URLQueryItem>& items) {
    URLComponents components;
    components.setQueryItems(items);
    return components.percentEncodedQuery().value_or("");
}

// Answers each redirect with no follow-up request, so the 3xx response itself reaches
// Visit::received(). The visit then follows it through load(), which is where the callback scheme
// is recognized and the history kept; a redirect followed inside the session would bypass both.
class RedirectRefusingDelegate : public URLSessionDelegate {
  public:
    void willPerformHTTPRedirection(
        const SessionPtr&, const TaskPtr&, const std::shared_ptr<const HTTPURLResponse>&,
        URLRequest, CompletionHandler<void(std::optional<URLRequest>)> completion) override {
        completion(std::nullopt);
    }
};

}  // namespace

// Gives nothing when the page has no form, when the form's tag never closes, or when its action
// doesn't resolve to a URL. Scripts treat all three as a page without a form.
std::optional<HTMLForm> HTMLForm::first(const std::string& html, const URL& pageURL) {
    const std::string lower = asciiLowercase(html);
    const auto formStart = lower.find("<form");
    if (formStart == std::string::npos)
        return std::nullopt;
    const auto formTagEnd = lower.find('>', formStart);
    const auto formEnd = lower.find("</form", formStart);
    if (formTagEnd == std::string::npos)
        return std::nullopt;
    const std::string formTag = html.substr(formStart, formTagEnd - formStart);
    const auto action = attribute(formTag, "action").value_or("");
    // A missing or empty action submits to the page's own URL; a relative one is resolved against
    // it.
    const auto resolved = action.empty() ? pageURL : URL::make(action, pageURL);
    if (!resolved)
        return std::nullopt;
    HTMLForm form(*resolved);
    form.method =
        asciiLowercase(attribute(formTag, "method").value_or("get")) == "post" ? "POST" : "GET";
    // Without a closing form tag, the inputs are taken up to the end of the page.
    const auto end = formEnd == std::string::npos ? lower.size() : formEnd;
    for (auto at = lower.find("<input", formTagEnd); at != std::string::npos && at < end;
         at = lower.find("<input", at + 1)) {
        const auto tagEnd = lower.find('>', at);
        if (tagEnd == std::string::npos)
            break;
        const std::string tag = html.substr(at, tagEnd - at);
        // An input without a name is left out of both lists. They must grow together, because
        // loginFields() uses an index into inputTypes to read inputs.
        if (auto name = attribute(tag, "name")) {
            form.inputs.push_back({*name, attribute(tag, "value").value_or("")});
            form.inputTypes.push_back(asciiLowercase(attribute(tag, "type").value_or("text")));
        }
    }
    return form;
}

// Finds the single password input first, then walks back to the nearest text or email input. For
// the types text, hidden, password, it passes over the hidden one and takes index 0 as the user
// name.
std::optional<HTMLForm::LoginFields> HTMLForm::loginFields() const {
    std::optional<std::size_t> password;
    for (std::size_t i = 0; i < inputTypes.size(); ++i) {
        if (inputTypes[i] != "password")
            continue;
        if (password)
            return std::nullopt;  // a form to change or confirm a password
        password = i;
    }
    if (!password)
        return std::nullopt;
    // The test comes before the decrement, so the first index seen is the one before the password
    // and the unsigned counter stops after 0. A password input at index 0 gives no pass at all.
    for (std::size_t i = *password; i-- > 0;) {
        const auto& type = inputTypes[i];
        if (type == "text" || type == "email")
            return LoginFields{inputs[i].name, inputs[*password].name};
    }
    return std::nullopt;
}

std::string ScriptedWebPage::summary() const {
    const std::string lower = asciiLowercase(body);
    const auto title = lower.find("<title>");
    // A missing title carries npos on into titleEnd, so the one test below covers both a missing
    // start and a missing end.
    const auto titleEnd = title == std::string::npos ? title : lower.find("</title>", title);
    std::string text;
    if (titleEnd != std::string::npos) {
        // 7 is the length of "<title>".
        text = body.substr(title + 7, titleEnd - title - 7);
    } else {
        bool inTag = false;
        for (const char c : body) {
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag)
                text += isASCIISpace(c) ? ' ' : c;
        }
    }
    std::string collapsed;
    // Entities are decoded only after the tags are gone, so an escaped "&lt;b&gt;" stays in the
    // text as "<b>" and isn't dropped as markup.
    for (const char c : decodedEntities(text)) {
        if (c == ' ' && (collapsed.empty() || collapsed.back() == ' '))
            continue;
        collapsed += c;
    }
    while (!collapsed.empty() && collapsed.back() == ' ')
        collapsed.pop_back();
    // The limit counts bytes before the dots, so a shortened summary is 163 bytes long.
    constexpr std::size_t maximumLength = 160;
    if (collapsed.size() > maximumLength)
        collapsed = collapsed.substr(0, maximumLength) + "...";
    return collapsed.empty() ? "an empty page" : collapsed;
}

// Meant for a page where no form was found. A status of 400 or more is reported by its number, any
// other page by the lack of a form; both carry the summary.
ScriptedWebAction ScriptedWebAction::failAt(const ScriptedWebPage& page) {
    if (page.statusCode >= 400)
        return fail("The sign-in page answered " + std::to_string(page.statusCode) + ": " +
                    page.summary());
    return fail("The sign-in stopped at a page without a form: " + page.summary());
}

// Starts from the inputs as the page gave them, so hidden fields go back unchanged. An empty
// `values` sends the form as it is.
ScriptedWebAction HTMLForm::submitted(const std::map<std::string, std::string>& values) const {
    ScriptedWebAction action;
    action.kind = ScriptedWebAction::Kind::submit;
    action.url = this->action;
    action.method = method;
    action.form = inputs;
    for (const auto& [name, value] : values) {
        // Only the first input of a given name is replaced; later ones with that name keep the
        // page's value. A name the form lacks is appended after the page's inputs.
        auto found = std::find_if(action.form.begin(), action.form.end(),
                                  [&](const URLQueryItem& item) { return item.name == name; });
        if (found != action.form.end())
            found->value = value;
        else
            action.form.push_back({name, value});
    }
    return action;
}

ScriptedWebBrowser::Script ScriptedWebBrowser::fillingForms(
    std::map<std::string, std::string> values) {
    // The script keeps no state between pages: a form that keeps coming back is filled and sent
    // again until the visit runs out of steps.
    return [values = std::move(values)](const ScriptedWebPage& page) {
        const auto form = HTMLForm::first(page.body, page.url);
        return form ? form->submitted(values) : ScriptedWebAction::failAt(page);
    };
}

ScriptedWebBrowser::Script ScriptedWebBrowser::signingIn(std::string username,
                                                         std::string password) {
    return [username = std::move(username),
            password = std::move(password)](const ScriptedWebPage& page) {
        const auto form = HTMLForm::first(page.body, page.url);
        if (!form)
            return ScriptedWebAction::failAt(page);
        const auto fields = form->loginFields();
        // A form that isn't a login form, such as a consent page, goes with the page's own values.
        // This comes before the check for a repeat, so such a form may be sent to the same action
        // more than once.
        if (!fields)
            return form->submitted({});
        // The list holds the forms sent before this page. A login form for /login is sent the
        // first time; if the answer holds a login form for /login again, the action is found here
        // and the visit fails.
        const auto& sent = page.submittedForms;
        if (std::find(sent.begin(), sent.end(), form->action) != sent.end())
            return ScriptedWebAction::fail(refusedMessage);
        return form->submitted({{fields->username, username}, {fields->password, password}});
    };
}

ScriptedWebBrowser::ScriptedWebBrowser(Script script) : script_(std::move(script)) {}

// Visits fetch the script anew for each page they show it, so a change also applies to the next
// page of a visit already under way.
void ScriptedWebBrowser::setScript(Script script) {
    veltra::MutexLock lock(mutex_);
    script_ = std::move(script);
}

// Returns a copy so that the script runs without the mutex held; a script may therefore call
// setScript() or history() without deadlock.
ScriptedWebBrowser::Script ScriptedWebBrowser::script() const {
    veltra::MutexLock lock(mutex_);
    return script_;
}

std::vector<URL> ScriptedWebBrowser::history() const {
    veltra::MutexLock lock(mutex_);
    return history_;
}

// Called for each URL before load() examines it, so the history of a successful visit ends with
// the callback URL, which is never requested.
void ScriptedWebBrowser::record(const URL& url, bool shared) {
    veltra::MutexLock lock(mutex_);
    history_.push_back(url);
    // An ephemeral visit leaves no entry, since its cookies are in a jar of its own and there is
    // nothing to forget later.
    if (const auto site = webSiteOf(url); site && shared)
        visitedSites_.insert(*site);
}

std::vector<URL> ScriptedWebBrowser::visitedSites() const {
    veltra::MutexLock lock(mutex_);
    std::vector<URL> sites;
    for (const auto& site : visitedSites_)
        if (auto url = URL::make(site))
            sites.push_back(std::move(*url));
    return sites;
}

// One run through the pages: load() sends a request, received() handles the answer and calls
// load() again, and end() finishes. The pending request's handler owns the visit, and the visit
// owns the browser, so both outlive a caller that drops them while a page loads.
class ScriptedWebBrowser::Visit : public ASWebAuthenticationVisit,
                                  public std::enable_shared_from_this<Visit> {
  public:
    // An `unseen` visit shows its pages to the script only once one waits for a person, and
    // then only when `showWhenWaiting`.
    Visit(std::shared_ptr<ScriptedWebBrowser> browser, std::string callbackScheme,
          std::shared_ptr<HTTPCookieStorage> jar, bool unseen, bool showWhenWaiting,
          Completion completion)
        : browser_(std::move(browser)),
          callbackScheme_(asciiLowercase(std::move(callbackScheme))),
          shared_(jar == browser_->cookieJar_),
          showWhenWaiting_(showWhenWaiting),
          shown_(!unseen),
          completion_(std::move(completion)) {
        // The jar is moved only here, after the initializer list has compared it with the
        // browser's kept jar to set shared_.
        auto configuration = URLSessionConfiguration::ephemeralConfiguration();
        configuration->setHTTPCookieStorage(std::move(jar));
        session_ = URLSession::make(configuration, std::make_shared<RedirectRefusingDelegate>());
    }

    void load(URLRequest request, int step) {
        // A visit closed while a page was loading stops here when that page's answer leads on to
        // another.
        if (done_)
            return;
        const auto& url = *request.url();
        browser_->record(url, shared_);
        // Checked before the step limit and before any request: the callback URL is the result
        // itself and needs no server behind it. callbackScheme_ was lower-cased in the
        // constructor, so the comparison ignores case.
        if (asciiLowercase(url.scheme().value_or("")) == callbackScheme_)
            return end(url, nullptr);
        // The first page is step 0, and each redirect, navigation or submission adds one. Steps 0
        // to 40 are requested, 41 requests in all, and step 41 ends the visit unless it is the
        // callback.
        if (step > maximumSteps)
            return end(std::nullopt,
                       makeError(ScriptedWebBrowser::errorDomain, 1, "Too many page steps."));
        auto self = shared_from_this();
        auto task = session_->dataTask(
            request,
            [self, url, step](std::optional<Bytes> body, URLResponsePtr response, ErrorPtr error) {
                self->received(url, std::move(body), std::move(response), std::move(error), step);
            });
        task->resume();
    }

    // Reports a canceled login, whether the caller or the script closes. After the visit has ended
    // it changes nothing.
    void close() override {
        end(std::nullopt,
            makeWebAuthenticationSessionError(ASWebAuthenticationSessionErrorCode::canceledLogin));
    }
    bool isShown() const override { return shown_; }

  private:
    void received(const URL& url, std::optional<Bytes> body, URLResponsePtr response,
                  ErrorPtr error, int step) {
        const auto http = std::dynamic_pointer_cast<const HTTPURLResponse>(response);
        if (error || !http)
            return end(std::nullopt, error ? error
                                           : makeError(ScriptedWebBrowser::errorDomain, 2,
                                                       "Not an HTTP answer."));
        // The next request is built from the target alone, so a POST answered with a redirect goes
        // on as a GET without the form. A relative Location is resolved against the URL that
        // answered; a 3xx without one ends the visit.
        if (http->statusCode() >= 300 && http->statusCode() < 400) {
            const auto location = http->value("Location");
            const auto target = location ? URL::make(*location, url) : std::nullopt;
            if (!target)
                return end(std::nullopt,
                           makeError(ScriptedWebBrowser::errorDomain, 3, "Bad redirect."));
            return load(URLRequest(*target), step + 1);
        }
        const std::string text = body ? std::string(body->begin(), body->end()) : std::string();
        const ScriptedWebPage page{url, http->statusCode(), text, submittedForms_};
        std::optional<ScriptedWebAction> action;
        // The order of the cases matters: a page that submits itself goes on without the script,
        // then a page with nothing to answer ends the visit, and only a page that asks a person
        // can end it as waiting or make it shown. Once shown_ is set, later pages skip this block
        // and go straight to the script.
        if (!shown_) {
            // Unseen, a page goes on only by itself: one whose script submits its first form.
            const auto form = HTMLForm::first(text, url);
            if (form && text.find("document.forms[0].submit()") != std::string::npos)
                action = form->submitted({});
            // A form is what a person sends; a bare button (a menu's) sends nothing.
            else if (!asksAPerson(page.statusCode, form.has_value()))
                return end(std::nullopt, makeNothingToAnswerError(page.summary(), page.statusCode));
            else if (!showWhenWaiting_)
                return end(std::nullopt, makeWaitsForPersonError(page.summary()));
            else
                shown_ = true;
        }
        // Empty unless an unseen page submitted itself, so the script is not asked about that
        // page.
        if (!action)
            action = browser_->script()(page);
        switch (action->kind) {
            case ScriptedWebAction::Kind::close:
                return close();
            case ScriptedWebAction::Kind::fail:
                return end(std::nullopt,
                           makeError(ScriptedWebBrowser::errorDomain, 4, action->message));
            case ScriptedWebAction::Kind::navigate:
                // A navigate or submit action must carry a URL; it is dereferenced without a test.
                return load(URLRequest(*action->url), step + 1);
            case ScriptedWebAction::Kind::submit: {
                // Noted before the request goes out, so the page that answers already sees this
                // form in its submittedForms.
                submittedForms_.push_back(*action->url);
                const std::string form = encodedForm(action->form);
                if (action->method == "GET") {
                    URLComponents components(*action->url);
                    // The form replaces any query the action had: "/find?x=1" sent with q=a
                    // becomes "/find?q=a". A POST below keeps the action's query and puts the form
                    // in the body.
                    components.setPercentEncodedQuery(form);
                    return load(URLRequest(*components.url()), step + 1);
                }
                URLRequest request(*action->url);
                request.setHTTPMethod("POST");
                request.setValue("application/x-www-form-urlencoded", "Content-Type");
                request.setHTTPBody(Bytes(form.begin(), form.end()));
                return load(std::move(request), step + 1);
            }
        }
    }

    void end(std::optional<URL> url, ErrorPtr error) {
        // close() can come from another thread while an answer is being handled; the exchange lets
        // just one of them through, so the completion runs at most once.
        if (done_.exchange(true))
            return;
        session_->finishTasksAndInvalidate();
        Completion completion;
        {
            // The completion is moved out under the lock but called after its release, so it may
            // call back into the visit.
            veltra::MutexLock lock(mutex_);
            completion = std::move(completion_);
        }
        if (completion)
            completion(std::move(url), std::move(error));
    }

    // Must stay declared before shared_: members are initialized in this order, and shared_ is
    // computed from browser_->cookieJar_.
    const std::shared_ptr<ScriptedWebBrowser> browser_;
    const std::string callbackScheme_;
    const bool shared_;
    const bool showWhenWaiting_;
    // Atomic because isShown() may be called on another thread while received() sets it.
    std::atomic<bool> shown_;
    // Set by the constructor, read-only after: not guarded.
    std::shared_ptr<URLSession> session_;
    std::atomic<bool> done_{false};
    veltra::Mutex mutex_;
    Completion completion_ GUARDED_BY(mutex_);
    // Only the URL session's delegate thread touches it, one page at a time.
    std::vector<URL> submittedForms_;
};

std::shared_ptr<ASWebAuthenticationVisit> ScriptedWebBrowser::open(
    const URL& url, const std::string& callbackScheme, bool ephemeral, Completion completion) {
    auto jar = ephemeral ? HTTPCookieStorage::make() : cookieJar_;
    auto visit = std::make_shared<Visit>(shared_from_this(), callbackScheme, std::move(jar), false,
                                         false, std::move(completion));
    // Loading can't start in the constructor, because load() calls shared_from_this(), which needs
    // a shared_ptr that already owns the visit. If `url` already has the callback scheme, the
    // completion runs before open() returns.
    visit->load(URLRequest(url), 0);
    return visit;
}

std::shared_ptr<ASWebAuthenticationVisit> ScriptedWebBrowser::openUnseen(
    const URL& url, const std::string& callbackScheme, bool showWhenWaiting,
    Completion completion) {
    // Uses the kept jar, so cookies from earlier shared visits can carry the sign-in through
    // without a person.
    auto visit = std::make_shared<Visit>(shared_from_this(), callbackScheme, cookieJar_, true,
                                         showWhenWaiting, std::move(completion));
    visit->load(URLRequest(url), 0);
    return visit;
}

void ScriptedWebBrowser::forgetSites(const std::vector<URL>& sites,
                                     UniqueFunction<void()> completion) {
    // Removes the cookies that match each site's host and its entry among the visited sites; the
    // history stays as it is.
    for (const auto& site : sites) {
        const auto host = site.host().value_or("");
        for (const auto& cookie : cookieJar_->cookies()) {
            if (cookieDomainMatchesHost(cookie->domain(), host))
                cookieJar_->deleteCookie(*cookie);
        }
        // Taken anew for each site, and only once its cookies are gone, so the mutex isn't held
        // during work on the jar.
        veltra::MutexLock lock(mutex_);
        if (const auto name = webSiteOf(site))
            visitedSites_.erase(*name);
    }
    // Queued on the main queue even when `sites` is empty, so the completion isn't called directly
    // from here.
    DispatchQueue::main()->async(std::move(completion));
}
