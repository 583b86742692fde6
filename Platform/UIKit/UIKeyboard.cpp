#include "Platform/UIKit/UIKeyboard.h"

namespace UIKeyboard {

namespace {

std::optional<CGRect>& storedFrame() {
    static std::optional<CGRect> frame;
    return frame;
}

}  // namespace

std::optional<CGRect> frameInScreen() {
    return storedFrame();
}

void setFrameInScreen(std::optional<CGRect> frame) {
    storedFrame() = frame;
}

}  // namespace UIKeyboard
