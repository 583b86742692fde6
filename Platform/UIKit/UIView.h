#pragma once
// A rectangle in the view tree: frame, hierarchy, visibility and an accessibility identifier by
// which tests find it. Nothing is drawn. Views live on the main thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/UIResponder.h"

class UIWindow;

class UIView : public UIResponder {
  public:
    explicit UIView(CGRect frame = CGRectZero);
    static std::shared_ptr<UIView> make(CGRect frame = CGRectZero) {
        return std::make_shared<UIView>(frame);
    }

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    // The frame's size at the origin.
    CGRect bounds() const { return CGRect{{}, frame_.size}; }

    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha) { alpha_ = alpha; }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }

    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // Moves the view from its current superview, if any, to the end of this one's subviews.
    void addSubview(std::shared_ptr<UIView> view);
    void removeFromSuperview();
    bool isDescendant(const UIView& ancestor) const;
    // This view or the first descendant, depth first, with the identifier; null when none.
    std::shared_ptr<UIView> viewWithAccessibilityIdentifier(std::string_view identifier);
    // One line per view, indented by depth: kind, frame, identifier, hidden and alpha when not
    // the defaults. For debugging and golden tests.
    std::string treeDescription() const;
    // The class's name in the tree description; subclasses name themselves.
    virtual std::string kind() const { return "UIView"; }
    // The window at the root of this view's tree, if it is in one.
    virtual std::shared_ptr<UIWindow> window();

    // The controller whose root view this is, else the superview.
    std::shared_ptr<UIResponder> nextResponder() const override;
    void setOwningResponder(std::weak_ptr<UIResponder> owner) { owner_ = std::move(owner); }

  private:
    CGRect frame_;
    bool hidden_ = false;
    CGFloat alpha_ = 1;
    std::string accessibilityIdentifier_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIResponder> owner_;
};
