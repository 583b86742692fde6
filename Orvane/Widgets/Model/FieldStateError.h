#pragma once
// The error a field shows: none, a failed required check, the server's validation message, or a
// failed load of the field's options or records. The members without a message are single values;
// a remote validation compares, hashes and prints by its message.

#include <cstdint>
#include <string>
#include <variant>

namespace orvane::view {

struct FieldErrorNone {
    bool operator==(const FieldErrorNone&) const = default;
};
struct FieldErrorRequired {
    bool operator==(const FieldErrorRequired&) const = default;
};
struct FieldErrorRemoteValidation {
    std::string message;
    bool operator==(const FieldErrorRemoteValidation&) const = default;
};
struct FieldErrorDataLoading {
    bool operator==(const FieldErrorDataLoading&) const = default;
};
struct FieldErrorUnexpected {
    bool operator==(const FieldErrorUnexpected&) const = default;
};

class FieldStateError {
  public:
    using Kind = std::variant<FieldErrorNone, FieldErrorRequired, FieldErrorRemoteValidation,
                              FieldErrorDataLoading, FieldErrorUnexpected>;
    FieldStateError(Kind kind = FieldErrorNone{}) : kind_(std::move(kind)) {}

    static FieldStateError none() { return Kind(FieldErrorNone{}); }
    static FieldStateError required() { return Kind(FieldErrorRequired{}); }
    static FieldStateError remoteValidation(std::string message) {
        return Kind(FieldErrorRemoteValidation{std::move(message)});
    }
    static FieldStateError dataLoading() { return Kind(FieldErrorDataLoading{}); }
    static FieldStateError unexpected() { return Kind(FieldErrorUnexpected{}); }

    const Kind& kind() const { return kind_; }
    bool isNone() const { return std::holds_alternative<FieldErrorNone>(kind_); }
    bool operator==(const FieldStateError&) const = default;
    std::int32_t hashCode() const;
    // "None", "Required", "RemoteValidation(message=...)", "DataLoading", "Unexpected".
    std::string toString() const;

  private:
    Kind kind_;
};

}  // namespace orvane::view
