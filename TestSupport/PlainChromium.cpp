#include "TestSupport/PlainChromium.h"

#include <boost/json.hpp>

#include <thread>

namespace json = boost::json;

PlainChromium::PlainChromium(std::vector<std::string> arguments, std::string preferences) {
    DevToolsConnection::Options options;
    options.extraArguments = std::move(arguments);
    options.preferences = std::move(preferences);
    browser_ = DevToolsConnection::launch(options);
}

PlainChromium::~PlainChromium() {
    browser_->close();
}

std::string PlainChromium::open(const std::string& url, Gesture watching) {
    auto target = browser_->sendAndWait("Target.createTarget", {{"url", "about:blank"}});
    auto attached = browser_->sendAndWait("Target.attachToTarget",
                                          {{"targetId", target.at("targetId")}, {"flatten", true}});
    const std::string session(attached.at("sessionId").as_string());
    browser_->sendAndWait("Page.navigate", {{"url", url}}, session);
    if (!waitFor(session,
                 "location.href === " + json::serialize(json::value(url)) +
                     " && document.readyState === 'complete'",
                 defaultPatience, watching))
        return {};
    return session;
}

std::string PlainChromium::evaluate(const std::string& session, const std::string& expression,
                                    Gesture gesture) {
    json::object reply;
    try {
        reply = browser_->sendAndWait("Runtime.evaluate",
                                      {{"expression", expression},
                                       {"awaitPromise", true},
                                       {"returnByValue", true},
                                       {"userGesture", gesture == Gesture::person}},
                                      session);
    } catch (const std::exception& e) {
        return std::string("<error: ") + e.what() + ">";
    }
    if (const auto* exception = reply.if_contains("exceptionDetails")) {
        const auto& details = exception->as_object();
        const auto* thrown = details.if_contains("exception");
        const auto* description = thrown ? thrown->as_object().if_contains("description") : nullptr;
        return "<error: " +
               (description ? std::string(description->as_string())
                            : json::serialize(details.at("text"))) +
               ">";
    }
    const auto& result = reply.at("result").as_object();
    const auto* value = result.if_contains("value");
    if (!value)
        return "undefined";
    return value->is_string() ? std::string(value->as_string()) : json::serialize(*value);
}

bool PlainChromium::waitFor(const std::string& session, const std::string& condition,
                            std::chrono::seconds patience, Gesture gesture) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (evaluate(session, "Boolean(" + condition + ")", gesture) == "true")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::vector<std::string> PlainChromium::pageURLs() {
    std::vector<std::string> urls;
    auto targets = browser_->sendAndWait("Target.getTargets");
    for (const auto& info : targets.at("targetInfos").as_array()) {
        const auto& target = info.as_object();
        if (target.at("type").as_string() == "page")
            urls.emplace_back(target.at("url").as_string());
    }
    return urls;
}
