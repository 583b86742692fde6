#pragma once
// The one error value of the system: a domain, an integer code and user info. Each specified
// error type derives from it; asynchronous failures travel as ErrorPtr. A thrown one is a
// std::exception whose what() is its description, so that one that escapes says what it was.

#include <any>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include "Platform/Foundation/Mutex.h"

// User info values are of any type; texts are std::string, nested errors ErrorPtr.
using UserInfo = std::map<std::string, std::any>;

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* NSUnderlyingErrorKey = "NSUnderlyingError";

class Error : public std::exception {
  public:
    Error(std::string domain, std::int64_t code, UserInfo userInfo = {});
    Error(const Error& other);
    Error& operator=(const Error& other);
    ~Error() override = default;

    const std::string& domain() const { return domain_; }
    std::int64_t code() const { return code_; }
    const UserInfo& userInfo() const { return userInfo_; }

    // The text under NSLocalizedDescriptionKey, else a generic text naming domain and code.
    virtual std::string localizedDescription() const;
    // localizedDescription(), made at the first call and kept with the error.
    const char* what() const noexcept override;

    // A string entry of the user info, or empty when absent or not a string.
    std::string stringForKey(const std::string& key) const;
    std::shared_ptr<const Error> underlyingError() const;

  protected:
    UserInfo& mutableUserInfo() { return userInfo_; }

  private:
    // The error's values: set at construction (or by an assignment, which as for any value no other
    // thread may overlap), read-only after; the mutex guards the kept description.
    std::string domain_;
    std::int64_t code_;
    UserInfo userInfo_;
    // what()'s text, made at the first call: errors are shared between threads.
    mutable veltra::Mutex whatMutex_;
    mutable std::optional<std::string> what_ GUARDED_BY(whatMutex_);
};

using ErrorPtr = std::shared_ptr<const Error>;

template <class E, class... Args>
ErrorPtr makeError(Args&&... args) {
    return std::make_shared<const E>(std::forward<Args>(args)...);
}

// A plain error with a description, for stand-ins that have no error type of their own.
ErrorPtr makeError(std::string domain, std::int64_t code, std::string description);
