/*
 * Gives a field error its hash and its text form, both chosen by the kind the variant holds.
 */
#include "Orvane/Widgets/Model/FieldStateError.h"

#include "Orvane/Model/Record.h"

namespace orvane::view {

std::int32_t FieldStateError::hashCode() const {
    if (const auto* remote = std::get_if<FieldErrorRemoteValidation>(&kind_))
        return hashOf(remote->message);
    // The position in the variant serves as hash: none gives 0, required 1, data loading 3,
    // unexpected 4.
    return static_cast<std::int32_t>(kind_.index());
}

std::string FieldStateError::toString() const {
    return std::visit(
        [](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            // The kind is chosen at compile time; the last branch takes whatever the earlier ones
            // do not name.
            if constexpr (std::is_same_v<Kind, FieldErrorNone>)
                return "None";
            else if constexpr (std::is_same_v<Kind, FieldErrorRequired>)
                return "Required";
            else if constexpr (std::is_same_v<Kind, FieldErrorRemoteValidation>)
                return "RemoteValidation(message=" + kind.message + ")";
            else if constexpr (std::is_same_v<Kind, FieldErrorDataLoading>)
                return "DataLoading";
            else
                return "Unexpected";
        },
        kind_);
}

}  // namespace orvane::view
