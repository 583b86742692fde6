/*
 * Keeps a domain, a code and a map of std::any values, and derives texts and nested errors from
 * that map on request. what() caches the result of the virtual localizedDescription() under
 * whatMutex_, and assignment drops that cache.
 */
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/Mutex.h"

#include <fmt/format.h>

Error::Error(std::string domain, std::int64_t code, UserInfo userInfo)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)) {}

// A copy makes its own what() text: a subclass's description may differ from the original's.
Error::Error(const Error& other)
    : std::exception(other),
      domain_(other.domain_),
      code_(other.code_),
      userInfo_(other.userInfo_) {}

Error& Error::operator=(const Error& other) {
    if (this != &other) {
        domain_ = other.domain_;
        code_ = other.code_;
        userInfo_ = other.userInfo_;
        veltra::MutexLock lock(whatMutex_);
        what_.reset();
    }
    return *this;
}

const char* Error::what() const noexcept {
    try {
        veltra::MutexLock lock(whatMutex_);
        if (!what_)
            what_ = localizedDescription();
        // The pointer refers to the kept string, so it is valid until this error is assigned to or
        // destroyed.
        return what_->c_str();
    } catch (...) {
        return "Error";
    }
}

std::string Error::localizedDescription() const {
    std::string text = stringForKey(NSLocalizedDescriptionKey);
    if (!text.empty())
        return text;
    // Also reached when the description is present but empty. Domain "Disk" with code 5 ends in
    // "(Disk error 5.)".
    return fmt::format("The operation couldn't be completed. ({} error {}.)", domain_, code_);
}

std::string Error::stringForKey(const std::string& key) const {
    auto it = userInfo_.find(key);
    if (it == userInfo_.end())
        return {};
    // The pointer form of any_cast gives null for another type instead of throwing.
    if (auto s = std::any_cast<std::string>(&it->second))
        return *s;
    if (auto c = std::any_cast<const char*>(&it->second))
        return *c;
    return {};
}

std::shared_ptr<const Error> Error::underlyingError() const {
    auto it = userInfo_.find(NSUnderlyingErrorKey);
    if (it == userInfo_.end())
        return nullptr;
    // The type must match exactly: a shared_ptr to a derived error, stored without conversion to
    // ErrorPtr, is not found.
    if (auto e = std::any_cast<ErrorPtr>(&it->second))
        return *e;
    return nullptr;
}

ErrorPtr makeError(std::string domain, std::int64_t code, std::string description) {
    return std::make_shared<const Error>(
        std::move(domain), code, UserInfo{{NSLocalizedDescriptionKey, std::move(description)}});
}
