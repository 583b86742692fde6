#pragma once
// The action buttons a notification offers, grouped into categories that a notification's
// content names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/OptionSet.h"

enum class UNNotificationActionOption : std::uint8_t {
    authenticationRequired = 1,
    destructive = 2,
    foreground = 4,
};
using UNNotificationActionOptions = OptionSet<UNNotificationActionOption>;

struct UNTextInputNotificationFields {
    std::string textInputButtonTitle;
    std::string textInputPlaceholder;

    bool operator==(const UNTextInputNotificationFields&) const = default;
};

// A plain action, or a text-input action when `textInput` is present.
struct UNNotificationAction {
    std::string identifier;
    std::string title;
    UNNotificationActionOptions options;
    std::optional<UNTextInputNotificationFields> textInput;

    bool isTextInputAction() const { return textInput.has_value(); }
    bool operator==(const UNNotificationAction&) const = default;
};

struct UNNotificationCategory {
    std::string identifier;
    std::vector<UNNotificationAction> actions;
    std::vector<std::string> intentIdentifiers;
    std::string hiddenPreviewsBodyPlaceholder;
    std::uint64_t options = 0;

    bool operator==(const UNNotificationCategory&) const = default;
};

// The platform keeps categories as a set: equal categories count once, order does not matter.
using UNNotificationCategorySet = std::vector<UNNotificationCategory>;
// The set of `categories`: later duplicates dropped, order kept.
UNNotificationCategorySet makeCategorySet(std::vector<UNNotificationCategory> categories);
