#pragma once
// A URL parameter's text that cannot be read into its value.

#include <string>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

class URLParameterDeserializationException
    : public ThrowableKind<URLParameterDeserializationException, Throwable> {
  public:
    static constexpr const char* kName = "URLParameterDeserializationException";
    explicit URLParameterDeserializationException(std::string message)
        : ThrowableKind(std::move(message)) {}
};

// A view or mode type text that names no value; the message is the text followed by
// " viewType is not supported", for mode types too.
class ViewTypeDeserializationException
    : public ThrowableKind<ViewTypeDeserializationException, URLParameterDeserializationException> {
  public:
    static constexpr const char* kName = "ViewTypeDeserializationException";
    explicit ViewTypeDeserializationException(std::string value)
        : ThrowableKind(value + " viewType is not supported"), value_(std::move(value)) {}

    const std::string& value() const { return value_; }

  private:
    std::string value_;
};

}  // namespace orvane
