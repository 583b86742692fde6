/*
 * Answers resource requests for URLs out of the offline storage. The harness handler builds an
 * item handle from the URL's query and blocks its caller until the read ends or a time limit
 * passes. The locale handler returns at once: it reads the operator's locale from a stored item,
 * then picks a matching resource through the search function it was given. Both move the storage
 * result onto their own queue before working on it.
 */
#include "VeltraOffline/Sources/ClientStore/VKDOfflineResourceHandlers.h"

#include <boost/json.hpp>

#include "Platform/Foundation/ASCII.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Mutex.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"
#include "VeltraOffline/Sources/ClientStore/VKDOfflineStorage.h"

namespace {

constexpr const char* resourceLogTag = "VKDResourceHandler";

// The first item of that name decides: for "?a=1&a=2" and the name "a" the result is "1". A URL
// that can't be split into components gives nothing, like one without the item.
std::optional<std::string> firstQueryValue(const URL& url, std::string_view name) {
    auto components = URLComponents::make(url.absoluteString());
    if (!components)
        return std::nullopt;
    for (const auto& item : components->queryItems().value_or(std::vector<URLQueryItem>{})) {
        if (item.name == name)
            return item.value;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// The operator's locale from the content of the system page item.
std::optional<std::string> operatorLocaleOf(const VKDStringDictionary& item) {
    const auto content = item.find("content");
    if (content == item.end())
        return std::nullopt;
    // With an error code, malformed content is reported here instead of thrown, and ends up as no
    // locale.
    boost::json::error_code error;
    auto parsed = boost::json::parse(content->second, error);
    if (error || !parsed.is_object())
        return std::nullopt;
    const auto* locale = parsed.as_object().if_contains(VKDLocaleResourceHandler::operatorLocale);
    // An empty string counts as no locale, so the caller falls back to its default.
    if (!locale || !locale->is_string() || locale->get_string().empty())
        return std::nullopt;
    return std::string(locale->get_string());
}

}  // namespace

VKDHarnessResourceHandler::VKDHarnessResourceHandler(std::shared_ptr<VKDOfflineStorage> storage)
    : storage_(std::move(storage)), queue_(DispatchQueue::make(queueLabel)) {}

// Joins class and harness with "!": className=Demo and harnessName=Main give "Demo!Main". Both
// parameters must be present.
std::optional<std::string> VKDHarnessResourceHandler::harnessHandle(const URL& url) {
    auto harness = firstQueryValue(url, "harnessName");
    auto className = firstQueryValue(url, "className");
    if (!harness || !className)
        return std::nullopt;
    return *className + "!" + *harness;
}

// A missing parameter compares unequal to every string, so a URL without the activity or the
// action is refused. The comparison is case-sensitive.
bool VKDHarnessResourceHandler::isHarnessShellRequest(const URL& url) {
    if (firstQueryValue(url, "qyActivity") != "@baseclass.doUIAction")
        return false;
    const auto action = firstQueryValue(url, "action");
    return action == "openAssignment" || action == "createNewWork" || action == "openWorkByHandle";
}

bool VKDHarnessResourceHandler::canLoad(const URL& url) const {
    return harnessHandle(url).has_value() || isHarnessShellRequest(url);
}

// Completes on the calling thread before returning, with nothing when the URL names no harness,
// the read fails or the time runs out.
void VKDHarnessResourceHandler::load(const URL& url, Completion completion) {
    // An explicit class and harness win over the shell, even when the URL also carries one of the
    // shell actions.
    auto handle = harnessHandle(url);
    if (!handle && isHarnessShellRequest(url))
        handle = shellHandle;
    if (!handle)
        return completion(std::nullopt);
    struct Outcome {
        veltra::Mutex mutex;
        std::optional<VKDOfflineResource> resource GUARDED_BY(mutex);
    };
    // The result and the semaphore are shared with the block because the read may end after the
    // wait has timed out and this function has returned. References to locals would then dangle.
    auto outcome = std::make_shared<Outcome>();
    auto done = std::make_shared<DispatchSemaphore>(0);
    storage_->getItem(
        itemType, *handle,
        [queue = queue_, outcome, done,
         handle = *handle](Result<VKDStringDictionary> result) mutable {
            queue->async([outcome, done, handle = std::move(handle), result = std::move(result)] {
                // A failed read stores nothing but still signals, so the caller doesn't sit out
                // the whole limit. An item without content still gives a resource, with empty
                // bytes.
                if (result) {
                    VKDOfflineResource resource{handle, itemType, {}, std::nullopt};
                    const auto content = result.value().find("content");
                    if (content != result.value().end())
                        resource.content = bytesOf(content->second);
                    veltra::MutexLock lock(outcome->mutex);
                    outcome->resource = std::move(resource);
                }
                // Signalled last, so a waiter woken by it finds the resource already stored.
                done->signal();
            });
        });
    // A timeout is only logged. The outcome is still read below, under the lock since the block
    // may be writing it, so a result that lands just after the limit is delivered all the same.
    if (done->wait(Clock::deadlineAfter(readLimit)) == DispatchTimeoutResult::timedOut)
        VKTLogError(resourceLogTag,
                    [&] { return "Reading harness " + *handle + " took too long."; });
    std::optional<VKDOfflineResource> resource;
    {
        veltra::MutexLock lock(outcome->mutex);
        resource = outcome->resource;
    }
    completion(std::move(resource));
}

VKDLocaleResourceHandler::VKDLocaleResourceHandler(std::shared_ptr<VKDOfflineStorage> storage,
                                                   SearchResources search)
    : storage_(std::move(storage)),
      search_(std::move(search)),
      queue_(DispatchQueue::make(queueLabel)) {}

// Decoding comes first so that a percent-encoded form of the locale address matches too. Text that
// can't be decoded is refused.
bool VKDLocaleResourceHandler::canLoad(const URL& url) const {
    auto decoded = removingPercentEncoding(url.absoluteString());
    return decoded && decoded->find(localeUrl) != std::string::npos;
}

// The URL plays no part in the choice, which rests on the stored operator locale alone. Capturing
// self keeps the handler, its queue and its search function alive until the completion has run.
void VKDLocaleResourceHandler::load(const URL&, Completion completion) {
    storage_->getItem(
        operatorType, operatorHandle,
        [self = shared_from_this(),
         completion = std::move(completion)](Result<VKDStringDictionary> result) mutable {
            self->queue_->async([self, completion = std::move(completion),
                                 result = std::move(result)] {
                // Stays in force when the read fails or the item yields no usable locale, so a
                // search is made in every case.
                std::string locale = defaultLocale;
                if (!result) {
                    VKTLogDebug(resourceLogTag, [] {
                        return std::string(
                                   "System page NOT FOUND. Not able to read "
                                   "localizationSet to default - ") +
                               defaultLocale + ".";
                    });
                } else if (auto found = operatorLocaleOf(result.value())) {
                    VKTLogDebug(resourceLogTag,
                                [&] { return "Localization FOUND. Set to " + *found + "."; });
                    locale = asciiLowercase(*found);
                } else {
                    VKTLogDebug(resourceLogTag, [] {
                        return std::string("Localization set to default - ") + defaultLocale + ".";
                    });
                }
                // Handles are lowercased before the comparison, so the selector and the default
                // locale must themselves be lowercase to match.
                const std::string wanted = std::string(localeSelector) + locale;
                completion(self->search_([&](const std::vector<VKDOfflineResource>& resources)
                                             -> std::optional<VKDOfflineResource> {
                    // The first handle containing the selector and the wanted locale is returned
                    // at once; failing that, the first one with the selector and any locale.
                    // Wanting "fr" among handles ending in selector plus "en" and selector plus
                    // "fr", the loop remembers the first and returns the second; wanting "de", it
                    // returns the first. As this is a substring test, "en" also accepts "en_gb".
                    const VKDOfflineResource* anyLocale = nullptr;
                    for (const auto& resource : resources) {
                        const auto handle = asciiLowercase(resource.handle);
                        if (handle.find(wanted) != std::string::npos)
                            return resource;
                        if (!anyLocale && handle.find(localeSelector) != std::string::npos)
                            anyLocale = &resource;
                    }
                    return anyLocale ? std::optional<VKDOfflineResource>(*anyLocale) : std::nullopt;
                }));
            });
        });
}
