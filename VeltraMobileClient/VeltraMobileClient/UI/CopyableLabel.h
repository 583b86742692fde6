#pragma once
// A label whose text the user copies: a long press shows the edit menu with Copy only, and Copy
// puts the text on the general pasteboard. Made in code only. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"

class UILongPressGestureRecognizer;

class CopyableLabel : public UILabel, public UIGestureRecognizerDelegate {
  public:
    static std::shared_ptr<CopyableLabel> make(std::optional<std::string> text);
    std::string kind() const override { return "CopyableLabel"; }

    bool isUserInteractionEnabled() const override { return true; }
    bool canBecomeFirstResponder() const override { return true; }
    bool isFirstResponder() const { return firstResponder_; }
    // Of the edit actions only Copy.
    bool canPerformAction(const std::string& selector) const { return selector == "copy:"; }

    // The long press's action, at every state.
    void showMenu(UILongPressGestureRecognizer& recognizer);
    void copy();

    // Hides the edit menu before the press is taken; the press is always taken.
    bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;

    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };
    explicit CopyableLabel(ConstructionKey) {}

  private:
    bool firstResponder_ = false;
};
