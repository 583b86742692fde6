#pragma once
// The platform's decoding error: what went wrong, where (the coding path of keys from the top of
// the document) and a debug description, in the Cocoa domain with the coder codes.

#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

class DecodingError : public Error {
  public:
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

    static constexpr const char* errorDomain = "NSCocoaErrorDomain";
    static constexpr const char* codingPathKey = "NSCodingPath";
    static constexpr const char* debugDescriptionKey = "NSDebugDescription";

    // `expected` names what the key takes ("an integer"), for the person who wrote the value.
    DecodingError(Kind kind, std::vector<std::string> codingPath, std::string debugDescription,
                  std::string expected = {});

    Kind kind() const { return kind_; }
    const std::vector<std::string>& codingPath() const { return codingPath_; }
    const std::string& debugDescription() const { return debugDescription_; }
    const std::string& expected() const { return expected_; }
    // The keys joined by "." ("authentication.pinLength"); empty at the top.
    std::string codingPathText() const;

    // The debug description, followed by the key path and what the key takes when known:
    // Value cannot be decoded. (at "authentication.pinLength", expected an integer)
    std::string localizedDescription() const override;

  private:
    Kind kind_;
    std::vector<std::string> codingPath_;
    std::string debugDescription_;
    std::string expected_;
};
