#pragma once
// Whether the skin's mobile header draws with a light tint, which asks for light status-bar text,
// and its background colour.

#include <optional>

#include "Platform/UIKit/UIViewController.h"

// Nothing without a skin, a mobile header container or a header background colour.
std::optional<UIColor> mobileHeaderBackgroundColor();

// False without a skin, a mobile header container or a header tint colour.
bool isMobileHeaderTintLight();

// Light content over a light header tint, the default style otherwise (also without a skin).
UIStatusBarStyle statusBarStyleForMobileHeader();
