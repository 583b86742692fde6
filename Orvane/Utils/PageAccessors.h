#pragma once
// Reading page values as text: a primitive element's text form, and the text under a key that
// must have one.

#include <optional>
#include <string>
#include <string_view>

#include "Orvane/Model/SerializablePage.h"

namespace orvane {

// "true" / "false", an integer's decimal text, a double's text form (as toStr), a text itself;
// nothing for pages and lists.
std::optional<std::string> asStringValue(const SerializablePageElement& element);
// asStringValue of the element under `key`; IllegalArgumentException "Required value was null."
// when the key is missing or its element has no text form.
std::string getStringValue(const SerializablePage& page, std::string_view key);

}  // namespace orvane
