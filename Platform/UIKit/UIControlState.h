#pragma once
// The states a control can be in, as flags; a control in several shows the values stored for the
// combination, else those of the normal state.

enum class UIControlState : unsigned { normal = 0, highlighted = 1, disabled = 2, selected = 4 };

constexpr UIControlState operator|(UIControlState a, UIControlState b) {
    return static_cast<UIControlState>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
