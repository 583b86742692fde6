#pragma once
// Taps views of a window the way a finger does, found by their accessibility identifier or
// their text: the window is laid out, then a touch goes down and up at the view's centre.

#include <memory>
#include <string>

class UIView;
class UIWindow;

namespace TouchDriver {

// The first shown view (depth first, the frontmost subviews first) whose accessibility
// identifier or label text is `name`; null when none.
std::shared_ptr<UIView> findView(UIWindow& window, const std::string& name);
// False, with a test failure, when no such view is shown.
bool tap(UIWindow& window, const std::string& name);

}  // namespace TouchDriver
