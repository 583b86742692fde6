#pragma once
// The shared edit menu (Copy, Paste, ...) shown over a view, and the general pasteboard. The
// menu offers each action its target view accepts; a test reads the offered actions and chooses
// one. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"

class UIView;

// An edit action offered by a responder: its selector text and what choosing it does.
struct UIMenuAction {
    std::string selector;  // "copy:", "paste:", ...
    std::function<void()> perform;
};

class UIMenuController {
  public:
    static UIMenuController& shared();

    bool isMenuVisible() const { return visible_; }
    // Shows the menu for `view`, anchored at `rect` in its coordinates, offering `actions`.
    void showMenu(const std::shared_ptr<UIView>& view, CGRect rect,
                  std::vector<UIMenuAction> actions);
    void hideMenu();

    std::shared_ptr<UIView> targetView() const { return target_.lock(); }
    CGRect anchorRect() const { return anchor_; }
    std::vector<std::string> offeredSelectors() const;
    // Test driver: chooses an offered action; false when it is not offered or no menu shows.
    bool choose(const std::string& selector);

  private:
    bool visible_ = false;
    std::weak_ptr<UIView> target_;
    CGRect anchor_;
    std::vector<UIMenuAction> actions_;
};

class UIPasteboard {
  public:
    static UIPasteboard& general();
    const std::optional<std::string>& string() const { return string_; }
    void setString(std::optional<std::string> text) { string_ = std::move(text); }

  private:
    std::optional<std::string> string_;
};
