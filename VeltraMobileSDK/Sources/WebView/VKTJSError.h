#pragma once
// Errors that reject a page promise. The page tells them apart by `name`: "Error" for failures,
// "CancelledError" for cancellations; other libraries add names of their own.

#include <memory>
#include <string>

#include "Platform/Foundation/Error.h"
#include "VeltraMobileSDK/Sources/WebView/VKTJSValue.h"

class VKTJSError {
  public:
    VKTJSError(std::string name, std::string message)
        : name_(std::move(name)), message_(std::move(message)) {}
    virtual ~VKTJSError() = default;

    // "Error" with the native error's localised description, or the localised "Unknown error
    // occurred." when there is none.
    template <class E = VKTJSError>
    static std::shared_ptr<E> from(const ErrorPtr& error) {
        return std::make_shared<E>("Error", messageFor(error));
    }

    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }
    std::string description() const { return message_; }

    // The form the page receives: ["Error", name, [message]]. The constructor name is "Error"
    // for every error, cancellations included.
    VKTJSValue serialized() const;

  private:
    static std::string messageFor(const ErrorPtr& error);

    std::string name_;
    std::string message_;
};

using VKTJSErrorPtr = std::shared_ptr<const VKTJSError>;

// Marks a cancelled operation.
class VKTJSCancelledError : public VKTJSError {
  public:
    using VKTJSError::VKTJSError;

    // Named "CancelledError", with the localised "The operation was cancelled.".
    static std::shared_ptr<VKTJSCancelledError> cancelled();
};
