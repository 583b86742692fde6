#pragma once
// A rectangle in the view tree: frame, hierarchy, visibility, colours, layout constraints and an
// accessibility identifier by which tests find it. Layout runs in the platform's order: the tree's
// layout engine solves the active constraints, then views that need layout lay out their subviews
// from the top down. UIGraphicsImageRenderer draws a tree. A view takes the values of the
// appearance proxies that match it when it joins a window, except those it was given itself.
// Animations are recorded and complete at once, or when a test completes them. Views live on the
// main thread.

#include <array>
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

struct _cairo;
class LayoutEngine;
class UIGestureRecognizer;
class UIViewController;
class UIWindow;
class UIStackView;
class UIScrollView;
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

// How a view fits its content (an image view's image) into its bounds.
enum class UIViewContentMode {
    scaleToFill = 0,
    scaleAspectFit = 1,
    scaleAspectFill = 2,
    center = 4,
    top = 5,
    bottom = 6,
    left = 7,
    right = 8,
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
    // Tells the observers of the hidden flag on every write, as key-value observation does; a
    // stack view arranges its views anew.
    void setHidden(bool hidden);
    // The observer runs after each write of the hidden flag (not at once); main thread.
    ObservationToken observeHidden(std::function<void()> observer);
    CGFloat alpha() const { return alpha_; }
    void setAlpha(CGFloat alpha);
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
        noteAppearancePropertySet("backgroundColor");
        backgroundColor_ = std::move(color);
        setNeedsDisplay();
    }
    // Nothing: inherited from the superview (the tree's answer is read with effectiveTintColor).
    const std::optional<UIColor>& tintColor() const { return tintColor_; }
    void setTintColor(std::optional<UIColor> color) {
        noteAppearancePropertySet("tintColor");
        tintColor_ = std::move(color);
    }
    // Whether the property was set on the view itself rather than by an appearance proxy; such a
    // value stays when the proxies are applied, as on the platform.
    bool isAppearancePropertySet(std::string_view property) const;
    std::optional<UIColor> effectiveTintColor() const;
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    CALayer& layer() { return layer_; }
    const CALayer& layer() const { return layer_; }
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips) { clipsToBounds_ = clips; }
    // Drawn and hit-tested through, about the view's centre; frames stay untransformed.
    const CGAffineTransform& transform() const { return transform_; }
    void setTransform(const CGAffineTransform& transform);
    UIViewContentMode contentMode() const { return contentMode_; }
    void setContentMode(UIViewContentMode mode);
    // Whether the frame is the view's own (true) or the layout engine's (false).
    bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
    void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
    // How the view follows its superview's size changes, while it translates the mask into
    // constraints: a flexible part (margin or size) takes a share of the change in proportion to
    // its length (even shares when all flexible parts are empty); a view with no flexible part in
    // a direction keeps its distance from the top left.
    std::uint32_t autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(std::initializer_list<UIViewAutoresizing> flags);

    // Layout anchors of the view and of its guides.
    NSLayoutAnchor topAnchor() const { return anchor(NSLayoutAttribute::top); }
    NSLayoutAnchor bottomAnchor() const { return anchor(NSLayoutAttribute::bottom); }
    NSLayoutAnchor leadingAnchor() const { return anchor(NSLayoutAttribute::leading); }
    NSLayoutAnchor trailingAnchor() const { return anchor(NSLayoutAttribute::trailing); }
    NSLayoutAnchor widthAnchor() const { return anchor(NSLayoutAttribute::width); }
    NSLayoutAnchor heightAnchor() const { return anchor(NSLayoutAttribute::height); }
    NSLayoutAnchor centerXAnchor() const { return anchor(NSLayoutAttribute::centerX); }
    NSLayoutAnchor centerYAnchor() const { return anchor(NSLayoutAttribute::centerY); }
    // The bounds less the safe-area insets.
    const UILayoutGuide& safeAreaLayoutGuide() const;
    // The bounds less the layout margins.
    const UILayoutGuide& layoutMarginsGuide() const;
    // The part of the bounds above the keyboard (above the safe area's bottom while it is down).
    const UILayoutGuide& keyboardLayoutGuide() const;
    UIEdgeInsets layoutMargins() const { return layoutMargins_; }
    void setLayoutMargins(UIEdgeInsets margins);
    // The parts of the bounds that the screen's edges (status bar, home indicator) and the bars
    // of enclosing navigation and tab bar controllers cover, from the current frames.
    virtual UIEdgeInsets safeAreaInsets() const;

    // How strongly the view keeps to its intrinsic size along an axis: hugging against growing
    // (250 by default), compression resistance against shrinking (750).
    UILayoutPriority contentHuggingPriority(UILayoutConstraintAxis axis) const {
        return hugging_[static_cast<int>(axis)];
    }
    void setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis);
    UILayoutPriority contentCompressionResistancePriority(UILayoutConstraintAxis axis) const {
        return compressionResistance_[static_cast<int>(axis)];
    }
    void setContentCompressionResistancePriority(UILayoutPriority priority,
                                                 UILayoutConstraintAxis axis);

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
    // Moves the view from its current superview, if any, to the end of this one's subviews; a
    // subview of this view only moves to the front, keeping its constraints.
    void addSubview(std::shared_ptr<UIView> view);
    // The same at a place in the subviews (clamped to their end): 0 is the back.
    void insertSubview(std::shared_ptr<UIView> view, std::size_t index);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    // Deactivates the constraints between this view's subtree and views outside it; those within
    // the subtree stay, as on the platform.
    void removeFromSuperview();
    // Attached recognizers, in the order they were added; one recognizer belongs to one view.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return gestureRecognizers_;
    }
    // Called after a subview joined this view.
    virtual void didAddSubview(const std::shared_ptr<UIView>& subview) { (void)subview; }
    // Called before a subview leaves this view, while it is still one.
    virtual void willRemoveSubview(UIView& subview) { (void)subview; }
    // Called when the view joined or left a window, after the appearance proxies were applied.
    virtual void didMoveToWindow() {}
    // Called before the view is drawn: a view that draws by hand updates its layer here.
    virtual void draw(CGRect rect) { (void)rect; }
    // The view's own drawing, in its bounds' coordinates, as the renderer (ViewRenderer) walks the
    // tree: above the background and the layer's contents, below the layer's shapes and the
    // subviews. A view that shows something of its own overrides it (in the drawing code, the
    // only code that sees Cairo).
    virtual void drawContent(_cairo* context, CGRect bounds) {
        (void)context;
        (void)bounds;
    }
    // Above the layer's shapes, below the subviews.
    virtual void drawAboveLayer(_cairo* context, CGRect bounds) {
        (void)context;
        (void)bounds;
    }
    // Above the subviews, inside the view's clip.
    virtual void drawAboveSubviews(_cairo* context, CGRect bounds) {
        (void)context;
        (void)bounds;
    }
    // Whether the subviews behind the view (a negative z-position) are drawn before its own
    // drawing, which then covers them, rather than after it.
    virtual bool coversSubviewsBehind() const { return false; }
    // The radius that rounds the background, the clip and the border.
    virtual CGFloat drawnCornerRadius() const { return layer_.cornerRadius; }
    // Places the subviews; the default gives the subviews that the layout engine places their
    // solved frames, so overrides call it first.
    virtual void layoutSubviews();
    // The size the content asks for; noIntrinsicMetric in a dimension it does not ask for.
    static constexpr CGFloat noIntrinsicMetric = -1;
    virtual CGSize intrinsicContentSize() { return {noIntrinsicMetric, noIntrinsicMetric}; }
    // Whether that size may depend on the view's own frame (a text that wraps at its width): the
    // layout engine asks again when the frame's size changes. Views that know better say no.
    virtual bool intrinsicContentSizeFollowsFrame() const { return true; }
    // The content changed its size: the next layout pass asks again.
    void invalidateIntrinsicContentSize();
    // Marks the view for the next layout pass; the change signal of its window fires.
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out now what needs it: the tree's constraints are solved, then the views that need
    // layout, from the topmost one down, lay out their subviews (a controller's root view with its
    // controller's will- and did-layout callbacks), until nothing changes.
    void layoutIfNeeded();
    // The smallest size (for the compressed target) or the largest (for the expanded one) that
    // the view's constraints allow, trying to meet the target at the given priorities; the
    // view's subtree is solved on its own, its frame untouched.
    static constexpr CGSize layoutFittingCompressedSize{0, 0};
    static constexpr CGSize layoutFittingExpandedSize{100000, 100000};
    CGSize systemLayoutSizeFitting(
        CGSize targetSize, UILayoutPriority horizontalPriority = UILayoutPriorityFittingSizeLevel,
        UILayoutPriority verticalPriority = UILayoutPriorityFittingSizeLevel);
    // Something this view shows changed: the window's change signal fires on a later turn, and
    // the window's next picture drawn in part (UIWindowPictureRenderer) draws the view again.
    void setNeedsDisplay();
    // Only the rectangle, in the bounds' coordinates, of what the view shows changed.
    void setNeedsDisplayInRect(CGRect rect);
    // Where the view's own drawing may reach, in its bounds' coordinates (shadow and layer shapes
    // aside): its bounds, unless it draws beyond them.
    virtual CGRect drawnRect() { return bounds(); }
    // What the drawing of a window's changed parts (ViewRenderer) keeps of the view.
    struct DisplayState {
        bool changed = false;               // all of its own drawing
        std::optional<CGRect> changedPart;  // else this part of it, in the bounds' coordinates
        bool subtreeChanged = false;        // it with its subviews: hidden, alpha, transform, order
        std::optional<CGRect> measured;     // drawnRect(), until the view changes
        double turn = 0;                    // the layer's running turn when last drawn
        // Where its own drawing, and that of its subtree, reached in the last picture, in the
        // window's coordinates; no area: nowhere.
        CGRect drawn{};
        CGRect drawnSubtree{};
    };
    DisplayState& displayState() { return display_; }
    // The origin of the bounds: where the subviews' coordinates start (a scroll view's offset).
    virtual CGPoint boundsOrigin() const { return {}; }
    // A point in this view's coordinates in another view's of the same tree (its window's when
    // `view` is null).
    CGPoint convertPoint(CGPoint point, const UIView* view) const;
    CGRect convertRect(CGRect rect, const UIView* view) const;
    // The layout engine of the tree whose root this view is; made on first use.
    LayoutEngine& layoutEngine();
    // The controller whose root view this is, if any.
    std::shared_ptr<UIViewController> owningViewController() const;
    bool isDescendant(const UIView& ancestor) const;
    // Whether touches reach the view and its subviews; labels and image views take none unless
    // asked.
    virtual bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // Whether the view takes the keyboard's input when asked; text fields do.
    virtual bool canBecomeFirstResponder() const { return false; }
    // Makes the view its window's first responder once the previous one resigned; false when it
    // cannot become one or is in no window.
    virtual bool becomeFirstResponder();
    // Stops being the first responder; true when it is not one afterwards.
    virtual bool resignFirstResponder();
    bool isFirstResponder();
    // Makes the first responder resign when it is this view or inside it; true when none is left
    // there.
    bool endEditing(bool force = false);
    // Called by the window after the view became, or stopped being, its first responder.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
    // Whether a finger's drag that starts on this view is the view's own (a web page scrolls
    // itself), so that no scroll view around it takes the drag.
    virtual bool takesItsOwnDrags() const { return false; }
    // Whether a point in this view's bounds coordinates counts as inside it; subclasses widen or
    // narrow the area that receives touches.
    virtual bool pointInside(CGPoint point) const;
    // The deepest visible view that takes a touch at the point (in this view's bounds
    // coordinates): subviews are asked last-added first, and only inside a view that has the
    // point inside and takes touches. Null when none does.
    std::shared_ptr<UIView> hitTest(CGPoint point);
    // This view or the first descendant, depth first, with the identifier; null when none.
    std::shared_ptr<UIView> viewWithAccessibilityIdentifier(std::string_view identifier);
    // One line per view, indented by depth: kind, frame, identifier, hidden and alpha when not
    // the defaults. For debugging and golden tests.
    std::string treeDescription() const;
    // The class's name in the tree description; subclasses name themselves, one name a class
    // (anchors keep it by class).
    virtual std::string kind() const { return "UIView"; }
    // The window at the root of this view's tree, if it is in one.
    virtual std::shared_ptr<UIWindow> window();
    // This view as a window, a stack view, a scroll view; null when it is none. Asked on every
    // change while a tree is built, where a cast would compare type names.
    virtual UIWindow* asWindow() { return nullptr; }
    virtual const UIStackView* asStackView() const { return nullptr; }
    virtual const UIScrollView* asScrollView() const { return nullptr; }

    // The controller whose root view this is, else the superview.
    std::shared_ptr<UIResponder> nextResponder() const override;
    void setOwningResponder(std::weak_ptr<UIResponder> owner) { owner_ = std::move(owner); }

  protected:
    // Called by the setter of a property that appearance proxies also set; a proxy applying its
    // value to this view does not count.
    void noteAppearancePropertySet(std::string_view property);
    // Tell the tree's layout engine what moved: the origin of the bounds (a scroll view's offset),
    // a stack view's arrangement.
    void boundsOriginDidChange();
    void arrangementDidChange();

  private:
    friend class LayoutEngine;        // reads which layout guides exist, follows the tree
    friend class NSLayoutConstraint;  // tells the tree's engine of its changes

    NSLayoutAnchor anchor(NSLayoutAttribute attribute) const {
        return {this, attribute, LayoutItemName::of(*this), this};
    }
    // What constraints can name: the view and the guides it made (null for those it did not).
    std::array<const void*, 4> layoutItems() const {
        return {this, safeArea_.get(), marginsGuide_.get(), keyboardGuide_.get()};
    }
    void movedToWindow(bool inWindow);
    // Lays out the subtree from this view down; true when any view laid out.
    bool layoutTree();
    // Sets needsLayout and marks the ancestors as holding a view that needs layout.
    void markNeedsLayout();
    // Marks the view for the next layout pass without drawing it again: what the layout moves is
    // found when the window is drawn.
    void setNeedsLayoutOnly();
    // The window's change signal fires on a later turn.
    void scheduleWindowChange();
    // The topmost ancestor, or the view itself.
    UIView& root();
    // The superview while it lives, without taking a reference: walks up the tree read only
    // counts, where locking each step would write them.
    UIView* liveSuperview() const { return superview_.expired() ? nullptr : superviewPointer_; }
    // Applies the autoresizing masks of the subviews after this view's size changed.
    void resizeSubviews(CGSize oldSize);
    // The view is drawn differently with all its subviews (hidden, alpha, transform, order).
    void setNeedsDisplayOfSubtree();

    CGRect frame_;
    std::optional<UIColor> backgroundColor_;
    std::optional<UIColor> tintColor_;
    // The properties set on the view itself: those of this library's setters as flags, any
    // other by name.
    std::uint16_t appearanceFlags_ = 0;
    std::vector<std::string> otherAppearancePropertiesSet_;
    int tag_ = 0;
    bool clipsToBounds_ = false;
    bool opaque_ = true;
    bool userInteractionEnabled_ = true;
    bool translatesMask_ = true;
    std::uint32_t autoresizingMask_ = 0;
    mutable std::unique_ptr<UILayoutGuide> safeArea_;
    mutable std::unique_ptr<UILayoutGuide> marginsGuide_;
    mutable std::unique_ptr<UILayoutGuide> keyboardGuide_;
    UIEdgeInsets layoutMargins_{8, 8, 8, 8};
    UILayoutPriority hugging_[2] = {UILayoutPriorityDefaultLow, UILayoutPriorityDefaultLow};
    UILayoutPriority compressionResistance_[2] = {UILayoutPriorityDefaultHigh,
                                                  UILayoutPriorityDefaultHigh};
    CGAffineTransform transform_;
    UIViewContentMode contentMode_ = UIViewContentMode::scaleToFill;
    bool needsLayout_ = true;
    bool descendantNeedsLayout_ = false;  // a view below needs layout: the pass goes down here
    std::unique_ptr<LayoutEngine> layoutEngine_;  // on the root of a tree that laid out
    LayoutEngine* treeEngine_ = nullptr;  // the engine of the tree it lies in, once that laid out
    bool hidden_ = false;
    std::unique_ptr<ObserverList<int>> hiddenObservers_;  // made for the first observer
    std::unique_ptr<ObserverList<int>> frameObservers_;   // made for the first observer
    CALayer layer_;
    DisplayState display_;
    CGFloat alpha_ = 1;
    std::string accessibilityIdentifier_;
    std::optional<std::string> accessibilityLabel_;
    std::weak_ptr<UIView> superview_;
    UIView* superviewPointer_ = nullptr;  // what superview_ points to; read while it lives
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIResponder> owner_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
};
