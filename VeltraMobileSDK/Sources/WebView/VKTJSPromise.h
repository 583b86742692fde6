#pragma once
// The native end of a page promise: a plug-in method called with a promise keeps it while it
// works and later resolves or rejects it; the bridge then settles the page's promise of the same
// call number, in the document that made the call only. A promise holds its bridge weakly, so
// settling after the web view is gone does nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "Platform/Foundation/Result.h"
#include "Platform/WebKit/WKFrameInfo.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSError.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class VKTJSPromise;

class VKTJSPromiseHandling {
  public:
    virtual ~VKTJSPromiseHandling() = default;
    virtual void resolve(const VKTJSPromise& promise, const std::optional<VKTJSValue>& value) = 0;
    virtual void reject(const VKTJSPromise& promise, const VKTJSError& error) = 0;
};

class VKTJSPromise {
  public:
    VKTJSPromise(std::int64_t id, std::weak_ptr<VKTJSPromiseHandling> handler,
                 std::shared_ptr<const WKFrameInfo> caller = nullptr)
        : id_(id), handler_(std::move(handler)), caller_(std::move(caller)) {}

    // The call number of the page call (1 or more).
    std::int64_t id() const { return id_; }
    // The frame, and its document, that made the call; none for a promise made in code.
    const std::shared_ptr<const WKFrameInfo>& caller() const { return caller_; }

    // The page receives null.
    void resolve() const { resolve(std::optional<VKTJSValue>()); }
    void resolve(const std::optional<VKTJSValue>& value) const;
    void reject(const VKTJSError& error) const;

    // Settles from an operation's outcome: no outcome rejects with the cancellation, a failure
    // with an "Error" carrying the localised description, a success resolves with its value
    // (undefined for an outcome without value or with an absent optional value).
    template <class T>
    void settle(const std::optional<Result<T>>& outcome) const {
        if (!outcome) {
            reject(*VKTJSCancelledError::cancelled());
        } else if (!outcome->isSuccess()) {
            reject(*VKTJSError::from(outcome->error()));
        } else if constexpr (std::is_void_v<T> || std::is_same_v<T, std::monostate>) {
            resolve(VKTJSValue::undefined());
        } else if constexpr (std::is_same_v<T, std::optional<VKTJSValue>>) {
            resolve(outcome->value().value_or(VKTJSValue::undefined()));
        } else {
            static_assert(std::is_constructible_v<VKTJSValue, const T&>,
                          "Cannot settle promise with a value of this type");
            resolve(VKTJSValue(outcome->value()));
        }
    }

  private:
    std::int64_t id_;
    std::weak_ptr<VKTJSPromiseHandling> handler_;
    std::shared_ptr<const WKFrameInfo> caller_;
};
