#pragma once
// A rectangle in the view tree: frame, hierarchy, visibility, colours, stored layout constraints
// and an accessibility identifier by which tests find it. Nothing is drawn. A view takes the
// values of the appearance proxies that match it when it joins a window. Animations are recorded
// and complete at once, or when a test completes them. Views live on the main thread.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/CALayer.h"
#include "Platform/UIKit/CGGeometry.h"
#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIColor.h"
#include "Platform/UIKit/UIResponder.h"

class UIGestureRecognizer;
class UIWindow;
template <class Key, class... Args>
class ObserverList;

// Bits of UIView::autoresizingMask.
enum class UIViewAutoresizing : std::uint32_t {
    none = 0,
    flexibleLeftMargin = 1 << 0,
    flexibleWidth = 1 << 1,
    flexibleRightMargin = 1 << 2,
    flexibleTopMargin = 1 << 3,
    flexibleHeight = 1 << 4,
    flexibleBottomMargin = 1 << 5,
};

// Options of UIView::animate: flags in the low bits, the animation curve in bits 16 to 19 (the
// platform's curve numbers, including ones it gives no name, such as the keyboard's 7).
struct UIViewAnimationOptions {
    std::uint64_t rawValue = 0;

    static constexpr int curveShift = 16;
    static constexpr std::uint64_t curveMask = std::uint64_t{0xF} << curveShift;
    static constexpr UIViewAnimationOptions withCurve(std::uint64_t curve) {
        return {(curve << curveShift) & curveMask};
    }
    constexpr std::uint64_t curve() const { return (rawValue & curveMask) >> curveShift; }
    friend constexpr bool operator==(UIViewAnimationOptions, UIViewAnimationOptions) = default;
};

// One call of UIView::animate, as recorded.
struct UIViewAnimation {
    double duration = 0;
    double delay = 0;
    UIViewAnimationOptions options;
    bool completed = false;
};

class UIView : public UIResponder {
  public:
    explicit UIView(CGRect frame = CGRectZero);
    ~UIView() override;
    static std::shared_ptr<UIView> make(CGRect frame = CGRectZero) {
        return std::make_shared<UIView>(frame);
    }

    CGRect frame() const { return frame_; }
    // Tells the observers of the frame on every write, as key-value observation of the frame and
    // the centre does.
    void setFrame(CGRect frame);
    // The observer runs after each write of the frame; main thread.
    ObservationToken observeFrame(std::function<void()> observer);
    // The frame's size at the origin.
    CGRect bounds() const { return CGRect{{}, frame_.size}; }

    bool isHidden() const { return hidden_; }
    // Tells the observers of the hidden flag on every write, as key-value observation does.
    void setHidden(bool hidden);
    // The observer runs after each write of the hidden flag (not at once); main thread.
    ObservationToken observeHidden(std::function<void()> observer);
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha) { alpha_ = alpha; }
    // Whether the view fills its bounds with opaque content; a hint to the drawing, kept.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }
    const std::optional<std::string>& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::optional<std::string> label) {
        accessibilityLabel_ = std::move(label);
    }
    const std::string& accessibilityIdentifier() const { return accessibilityIdentifier_; }
    void setAccessibilityIdentifier(std::string identifier) {
        accessibilityIdentifier_ = std::move(identifier);
    }

    const std::optional<UIColor>& backgroundColor() const { return backgroundColor_; }
    virtual void setBackgroundColor(std::optional<UIColor> color) {
        backgroundColor_ = std::move(color);
    }
    // Nothing: inherited from the superview (the tree's answer is read with effectiveTintColor).
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) { tintColor_ = std::move(color); }
    std::optional<UIColor> effectiveTintColor() const;
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    CALayer& layer() { return layer_; }
    const CALayer& layer() const { return layer_; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
        translatesMask_ = translates;
    }
    // How the view follows its superview's size changes, while it translates the mask into
    // constraints: a flexible part (margin or size) takes a share of the change in proportion to
    // its length (even shares when all flexible parts are empty); a view with no flexible part in
    // a direction keeps its distance from the top left.
    std::uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(std::initializer_list<UIViewAutoresizing> flags);

    // Layout anchors of the view and of its safe area.
    NSLayoutAnchor topAnchor() const { return anchor(NSLayoutAttribute::top); }
    NSLayoutAnchor bottomAnchor() const { return anchor(NSLayoutAttribute::bottom); }
    NSLayoutAnchor leadingAnchor() const { return anchor(NSLayoutAttribute::leading); }
    NSLayoutAnchor trailingAnchor() const { return anchor(NSLayoutAttribute::trailing); }
    NSLayoutAnchor widthAnchor() const { return anchor(NSLayoutAttribute::width); }
    NSLayoutAnchor heightAnchor() const { return anchor(NSLayoutAttribute::height); }
    const UILayoutGuide& safeAreaLayoutGuide() const;

    // Records an animation: `animations` runs at once; `completion` runs at once with true, or,
    // while completions are deferred, when a test completes the pending animations.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    // The same after `delay` seconds (on the clock, when completions follow it), with options.
    static void animate(double duration, double delay, UIViewAnimationOptions options,
                        const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    // Off, every animation takes no time: its changes and its completion happen at once.
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    // Test driver. Deferred: completions wait for completePendingAnimations().
    static void setDefersAnimationCompletions(bool defers);
    // While an animation block runs, its duration (the inner one when blocks nest); else none.
    static std::optional<double> inheritedAnimationDuration();
    // Test driver. Timed: completions run on the main queue once the clock has passed each
    // animation's duration, so a test advances its virtual clock to finish them.
    static void setCompletesAnimationsOnClock(bool timed);
    static void completePendingAnimations(bool finished = true);
    static std::vector<UIViewAnimation> recordedAnimations();
    static void clearRecordedAnimations();

    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    // The active constraints this view holds: those between itself or its descendants whose
    // nearest common ancestor is this view.
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints() const;
    // Moves the view from its current superview, if any, to the end of this one's subviews.
    void addSubview(std::shared_ptr<UIView> view);
    // Deactivates the constraints that name this view.
    void removeFromSuperview();
    // Attached recognizers, in the order they were added; one recognizer belongs to one view.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }
    // Called after a subview joined this view.
    virtual void didAddSubview(const std::shared_ptr<UIView>& subview) { (void)subview; }
    // Called when the view joined or left a window, after the appearance proxies were applied.
    virtual void didMoveToWindow() {}
    virtual void layoutSubviews() {}
    // The size the content asks for; noIntrinsicMetric in a dimension it does not ask for.
    static constexpr CGFloat noIntrinsicMetric = -1;
    virtual CGSize intrinsicContentSize() { return {noIntrinsicMetric, noIntrinsicMetric}; }
    void layoutIfNeeded() { layoutSubviews(); }
    bool isDescendant(const UIView& ancestor) const;
    // Whether a point in this view's bounds coordinates counts as inside it; subclasses widen or
    // narrow the area that receives touches.
    virtual bool pointInside(CGPoint point) const;
    // The deepest visible view that takes a touch at the point (in this view's bounds
    // coordinates): subviews are asked last-added first, and only inside a view that has the
    // point inside. Null when none does.
    std::shared_ptr<UIView> hitTest(CGPoint point);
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
    NSLayoutAnchor anchor(NSLayoutAttribute attribute) const { return {this, attribute, kind()}; }
    void movedToWindow(bool inWindow);
    // Applies the autoresizing masks of the subviews after this view's size changed.
    void resizeSubviews(CGSize oldSize);

    CGRect frame_;
    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> tintColor_;
    int tag_ = 0;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    bool translatesMask_ = true;
    std::uint32_t autoresizingMask_ = 0;
    mutable std::unique_ptr<UILayoutGuide> safeArea_;
    bool hidden_ = false;
    std::unique_ptr<ObserverList<int>> hiddenObservers_;  // made for the first observer
    std::unique_ptr<ObserverList<int>> frameObservers_;   // made for the first observer
    CALayer layer_;
    CGFloat alpha_ = 1;
    std::string accessibilityIdentifier_;
    std::optional<std::string> accessibilityLabel_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIResponder> owner_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
};
