/*
 * Builds the decoding error and its texts. The constructor fills the base Error with domain, code
 * and user info, and keeps the same facts as typed members, from which localizedDescription
 * composes the message for people.
 */
#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/DecodingError.h"

#include <cstdint>

namespace {

// The coder codes of the platform: a value of the wrong form reads as corrupt, a missing one as
// not found.
std::int64_t codeFor(DecodingError::Kind kind) {
    switch (kind) {
        case DecodingError::Kind::valueNotFound:
        case DecodingError::Kind::keyNotFound:
            return 4865;
        case DecodingError::Kind::typeMismatch:
        case DecodingError::Kind::dataCorrupted:
            break;
    }
    return 4864;
}

}  // namespace

// The base is initialised before the members, so the user info copies the description and the path
// before they are moved from. `expected` is not put in the user info.
DecodingError::DecodingError(Kind kind, std::vector<std::string> codingPath,
                             std::string debugDescription, std::string expected)
    : Error(errorDomain, codeFor(kind),
            UserInfo{{debugDescriptionKey, debugDescription}, {codingPathKey, codingPath}}),
      kind_(kind),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)),
      expected_(std::move(expected)) {}

std::string DecodingError::codingPathText() const {
    std::string text;
    for (const auto& key : codingPath_) {
        if (!text.empty())
            text += '.';
        text += key;
    }
    return text;
}

// Each part appears only when known: a path alone gives (at "oauth2.issuer"), an expectation alone
// gives (expected a number), and with neither the debug description stands by itself.
std::string DecodingError::localizedDescription() const {
    std::string where;
    if (!codingPath_.empty())
        where = "at \"" + codingPathText() + "\"";
    if (!expected_.empty())
        where += (where.empty() ? "expected " : ", expected ") + expected_;
    return where.empty() ? debugDescription_ : debugDescription_ + " (" + where + ")";
}
