#pragma once
// Loading a container left required properties without a value.

#include <string>
#include <vector>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

class MissingRequiredPropertyException
    : public ThrowableKind<MissingRequiredPropertyException, IllegalArgumentException> {
  public:
    static constexpr const char* kName = "MissingRequiredPropertyException";
    // The names in registration order; the message is "Missing required properties [a, b]".
    explicit MissingRequiredPropertyException(std::vector<std::string> properties);

    const std::vector<std::string>& properties() const { return properties_; }

  private:
    std::vector<std::string> properties_;
};

}  // namespace orvane
