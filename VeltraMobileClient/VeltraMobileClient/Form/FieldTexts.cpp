/*
 * Makes the display text of a field state and the message of its error. displayText tries the
 * state as a selectable first and hands it to selectedOptionDisplayText; other field states go
 * through the shared formatter. Both fall back to the raw value, so an unknown key or an
 * unformatted value still shows.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldTexts.h"

#include "Orvane/Widgets/Model/WidgetStates.h"
#include "Platform/Foundation/MainThread.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/OrvaneFormatter.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace field_texts {

namespace {

// Casts by number, so both enums must keep the same values in the same order: plainNumber arrives
// as 2.
CurrencyDisplayStyle currencyStyle(ValuePresentationStyle style) {
    return static_cast<CurrencyDisplayStyle>(static_cast<int>(style));
}

}  // namespace

bool hasError(const orvane::view::FieldState& state) {
    return !state.error.isNone();
}

std::optional<std::string> displayMessage(const orvane::view::FieldStateError& error) {
    using namespace orvane::view;
    return std::visit(
        [](const auto& kind) -> std::optional<std::string> {
            using Kind = std::decay_t<decltype(kind)>;
            // An error kind not named in this chain ends in the last branch and shows no message,
            // so a new kind needs its own branch here.
            if constexpr (std::is_same_v<Kind, FieldErrorRequired>)
                return VKTLocalizedString("Cannot be blank");
            else if constexpr (std::is_same_v<Kind, FieldErrorRemoteValidation>)
                return kind.message;
            else if constexpr (std::is_same_v<Kind, FieldErrorDataLoading>)
                return VKTLocalizedString("Failed to load data.");
            else if constexpr (std::is_same_v<Kind, FieldErrorUnexpected>)
                return VKTLocalizedString("Unexpected error.");
            else
                return std::nullopt;
        },
        error.kind());
}

std::string selectedOptionDisplayText(const orvane::view::SelectableState& state,
                                      ValuePresentationStyle style) {
    veltra::checkOnMainThread();
    // The first option with the key wins: with keys A and B, the value B gives B's formatted
    // label, while C matches none and comes back as "C".
    for (const auto& option : state.options) {
        if (option.key == state.value)
            return OrvaneFormatter::shared().formattedDisplayText(
                option.primaryDisplay, option.primaryDisplayFormat, currencyStyle(style));
    }
    return state.value;
}

std::string displayText(const orvane::view::WidgetState& state, ValuePresentationStyle style) {
    veltra::checkOnMainThread();
    if (const auto* selectable = orvane::view::stateAs<orvane::view::SelectableState>(&state))
        return selectedOptionDisplayText(*selectable, style);
    const auto* field = orvane::view::stateAs<orvane::view::FieldState>(&state);
    // A state that is neither selectable nor a field gives an empty text.
    if (!field)
        return {};
    if (const auto formatter =
            OrvaneFormatter::shared().valueFormatter(state, currencyStyle(style)))
        if (auto shown = formatter->displayTextFromModelText(field->value))
            return std::move(*shown);
    return field->value;
}

}  // namespace field_texts
