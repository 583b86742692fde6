#pragma once
// A URL parameter's text that cannot be read into its value.

#include <string>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

class URLParameterDeserializationException : public Throwable {
  public:
    explicit URLParameterDeserializationException(std::string message)
        : Throwable(std::move(message)) {}
};

// A view or mode type text that names no value; the message is the text followed by
// " viewType is not supported", for mode types too.
class ViewTypeDeserializationException : public URLParameterDeserializationException {
  public:
    explicit ViewTypeDeserializationException(std::string value)
        : URLParameterDeserializationException(value + " viewType is not supported"),
          value_(std::move(value)) {}

    const std::string& value() const { return value_; }

  private:
    std::string value_;
};

}  // namespace orvane
