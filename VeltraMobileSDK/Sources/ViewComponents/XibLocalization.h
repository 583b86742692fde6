#pragma once
// Localised texts set by key, as interface files set them on labels and buttons: the text is the
// key's entry in the localization bundle (the key itself when it has none); no key empties it.

#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"

void setXibLocKey(UILabel& label, const std::optional<std::string>& key);
// The button's title for the normal state.
void setXibLocKey(UIButton& button, const std::optional<std::string>& key);
