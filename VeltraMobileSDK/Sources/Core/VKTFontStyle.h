#pragma once
// Fonts from style-sheet-like attributes, as skins and pages describe them: "font-family",
// "font-size", "font-style" and "font-weight" (all texts). The family and weight become a
// PostScript name ("Times New Roman", bold: "TimesNewRomanPS-BoldMT"); unknown faces fall back
// to the system font of that size and weight.

#include <memory>

#include "Platform/Foundation/Error.h"
#include "Platform/UIKit/UIFont.h"

// Null when there is no "font-size" text.
std::shared_ptr<UIFont> fontFromStyle(const UserInfo& style);
