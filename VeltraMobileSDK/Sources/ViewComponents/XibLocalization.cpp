/*
 * Looks a key up with VKTLocalizedString and puts the text on a label or button; one shared helper
 * turns a missing key into an empty string.
 */
#include "VeltraMobileSDK/Sources/ViewComponents/XibLocalization.h"

#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

namespace {

std::string localizedText(const std::optional<std::string>& key) {
    return key ? VKTLocalizedString(*key) : std::string();
}

}  // namespace

void setXibLocKey(UILabel& label, const std::optional<std::string>& key) {
    label.setText(localizedText(key));
}

void setXibLocKey(UIButton& button, const std::optional<std::string>& key) {
    button.setTitle(localizedText(key));
}
