#pragma once
// Failures of JSON decoding and encoding. All are illegal-argument errors, so callers that only
// care that the input was bad can catch that family.

#include <string>
#include <vector>

#include "Orvane/Runtime/Exceptions.h"

namespace orvane {

ORVANE_THROWABLE_KIND(SerializationException, IllegalArgumentException);

// Malformed JSON text, a value of the wrong JSON kind, or a null where none is allowed.
ORVANE_THROWABLE_KIND(JsonDecodingException, SerializationException);

// A polymorphic value whose class discriminator is missing or names no known kind.
ORVANE_THROWABLE_KIND(PolymorphismException, SerializationException);

// Required keys that an object lacked, all of them, with the serial name of the record.
class MissingFieldException : public ThrowableKind<MissingFieldException, SerializationException> {
  public:
    static constexpr const char* kName = "MissingFieldException";

    MissingFieldException(std::vector<std::string> missingFields, std::string serialName);

    const std::vector<std::string>& missingFields() const { return missingFields_; }
    const std::string& serialName() const { return serialName_; }

  private:
    std::vector<std::string> missingFields_;
    std::string serialName_;
};

}  // namespace orvane
