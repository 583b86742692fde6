#pragma once
// Whether the skin's mobile header draws with a light tint, which asks for light status-bar text.

#include "Platform/UIKit/UIViewController.h"

// False without a skin, a mobile header container or a header tint colour.
bool isMobileHeaderTintLight();

// Light content over a light header tint, the default style otherwise (also without a skin).
UIStatusBarStyle statusBarStyleForMobileHeader();
