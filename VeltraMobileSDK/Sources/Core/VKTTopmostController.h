#pragma once
// Where user-facing operations present from: the top-most controller presented on a controller,
// and that of the key window's root controller.

#include <memory>

#include "Platform/UIKit/UIViewController.h"

// Follows presented controllers that are not being dismissed; the controller itself when nothing
// is presented on it.
std::shared_ptr<UIViewController> topmostController(std::shared_ptr<UIViewController> controller);

// The top-most controller of the key window's root controller; null without a key window or root.
std::shared_ptr<UIViewController> keyWindowTopController();
