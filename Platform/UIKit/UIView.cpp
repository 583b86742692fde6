#include "Platform/UIKit/UIView.h"

#include <boost/container/small_vector.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/OSLog/OSLog.h"
#include "Platform/UIKit/LayoutEngine.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// A view's subviews held while code that may change them runs: most views have a few, kept in
// place.
using HeldSubviews = boost::container::small_vector<std::shared_ptr<UIView>, 4>;

HeldSubviews held(const std::vector<std::shared_ptr<UIView>>& subviews) {
    return HeldSubviews(subviews.begin(), subviews.end());
}

}  // namespace

UIView::UIView(CGRect frame) : frame_(frame) {}

UIView::~UIView() {
    // The tree's engine goes first, while the views below are still whole.
    layoutEngine_.reset();
    NSLayoutConstraint::deactivateConstraints(this);
    if (safeArea_)
        NSLayoutConstraint::deactivateConstraints(safeArea_.get());
    if (marginsGuide_)
        NSLayoutConstraint::deactivateConstraints(marginsGuide_.get());
    if (keyboardGuide_)
        NSLayoutConstraint::deactivateConstraints(keyboardGuide_.get());
}

void UIView::setHidden(bool hidden) {
    veltra::checkOnMainThread();
    const bool changed = hidden_ != hidden;
    hidden_ = hidden;
    if (changed) {
        if (auto parent = superview())
            parent->setNeedsLayoutOnly();
        if (treeEngine_)
            treeEngine_->viewHiddenChanged(*this);
        setNeedsDisplayOfSubtree();
    }
    if (hiddenObservers_)
        hiddenObservers_->notify(0);
}

void UIView::setAlpha(CGFloat alpha) {
    alpha_ = alpha;
    setNeedsDisplayOfSubtree();
}

void UIView::setFrame(CGRect frame) {
    veltra::checkOnMainThread();
    const CGRect old = frame_;
    const CGSize oldSize = frame_.size;
    const bool moved = frame != frame_;
    frame_ = frame;
    if (moved && treeEngine_)
        treeEngine_->viewFrameChanged(*this, old);
    if (oldSize.width != frame.size.width || oldSize.height != frame.size.height) {
        markNeedsLayout();
        resizeSubviews(oldSize);
    }
    if (moved)
        setNeedsDisplay();
    if (frameObservers_)
        frameObservers_->notify(0);
}

void UIView::setTransform(const CGAffineTransform& transform) {
    transform_ = transform;
    setNeedsDisplayOfSubtree();
}

void UIView::setContentMode(UIViewContentMode mode) {
    contentMode_ = mode;
    setNeedsDisplay();
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    if (translatesMask_ == translates)
        return;
    translatesMask_ = translates;
    if (treeEngine_)
        treeEngine_->viewPlacementChanged(*this);
    if (auto parent = superview())
        parent->setNeedsLayout();
}

void UIView::setLayoutMargins(UIEdgeInsets margins) {
    layoutMargins_ = margins;
    if (treeEngine_)
        treeEngine_->viewPlacementChanged(*this);
    setNeedsLayout();
}

void UIView::boundsOriginDidChange() {
    if (treeEngine_)
        treeEngine_->viewPlacementChanged(*this);
}

void UIView::arrangementDidChange() {
    if (treeEngine_)
        treeEngine_->arrangementChanged(*this);
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis) {
    hugging_[static_cast<int>(axis)] = priority;
    setNeedsLayout();
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority,
                                                     UILayoutConstraintAxis axis) {
    compressionResistance_[static_cast<int>(axis)] = priority;
    setNeedsLayout();
}

namespace {

// One direction of an autoresizing mask: the leading margin, the length and the trailing margin
// of a subview along a superview that changed from `oldLength` by `change`. Returns the new
// origin and length.
std::pair<CGFloat, CGFloat> autoresize(CGFloat origin, CGFloat length, CGFloat oldLength,
                                       CGFloat change, bool flexibleLeading, bool flexibleSize,
                                       bool flexibleTrailing) {
    const int flexibleParts = int(flexibleLeading) + int(flexibleSize) + int(flexibleTrailing);
    if (flexibleParts == 0)
        return {origin, length};
    const CGFloat trailing = oldLength - origin - length;
    const CGFloat total = (flexibleLeading ? origin : 0) + (flexibleSize ? length : 0) +
                          (flexibleTrailing ? trailing : 0);
    const auto share = [&](CGFloat part) {
        return total != 0 ? change * part / total : change / flexibleParts;
    };
    return {origin + (flexibleLeading ? share(origin) : 0),
            std::max<CGFloat>(0, length + (flexibleSize ? share(length) : 0))};
}

}  // namespace

void UIView::resizeSubviews(CGSize oldSize) {
    const auto has = [](std::uint32_t mask, UIViewAutoresizing flag) {
        return (mask & static_cast<std::uint32_t>(flag)) != 0;
    };
    const auto follows = [](const std::shared_ptr<UIView>& subview) {
        return subview->translatesMask_ && subview->autoresizingMask_ != 0;
    };
    if (std::none_of(subviews_.begin(), subviews_.end(), follows))
        return;
    // A copy: a resized subview's observers may change this view's subviews.
    for (const auto& subview : held(subviews_)) {
        if (!follows(subview))
            continue;
        const auto mask = subview->autoresizingMask_;
        const CGRect old = subview->frame_;
        const auto [x, width] = autoresize(old.origin.x, old.size.width, oldSize.width,
                                           frame_.size.width - oldSize.width,
                                           has(mask, UIViewAutoresizing::flexibleLeftMargin),
                                           has(mask, UIViewAutoresizing::flexibleWidth),
                                           has(mask, UIViewAutoresizing::flexibleRightMargin));
        const auto [y, height] = autoresize(old.origin.y, old.size.height, oldSize.height,
                                            frame_.size.height - oldSize.height,
                                            has(mask, UIViewAutoresizing::flexibleTopMargin),
                                            has(mask, UIViewAutoresizing::flexibleHeight),
                                            has(mask, UIViewAutoresizing::flexibleBottomMargin));
        const CGRect resized = CGRect::make(x, y, width, height);
        if (resized != old)
            subview->setFrame(resized);
    }
}

ObservationToken UIView::observeFrame(std::function<void()> observer) {
    if (!frameObservers_)
        frameObservers_ = std::make_unique<ObserverList<int>>();
    return frameObservers_->add(0, std::move(observer));
}

ObservationToken UIView::observeHidden(std::function<void()> observer) {
    if (!hiddenObservers_)
        hiddenObservers_ = std::make_unique<ObserverList<int>>();
    return hiddenObservers_->add(0, std::move(observer));
}

bool UIView::pointInside(CGPoint point) const {
    return CGRectContainsPoint(bounds(), point);
}

std::shared_ptr<UIView> UIView::hitTest(CGPoint point) {
    if (hidden_ || alpha_ < 0.01 || !isUserInteractionEnabled() || !pointInside(point))
        return nullptr;
    // Subviews sit in the bounds' coordinates: a scroll view's content moves with its offset.
    const CGPoint origin = boundsOrigin();
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& subview = *it;
        const CGPoint local{point.x + origin.x - subview->frame_.origin.x,
                            point.y + origin.y - subview->frame_.origin.y};
        if (auto hit = subview->hitTest(local))
            return hit;
    }
    return std::static_pointer_cast<UIView>(shared_from_this());
}

void UIView::setAutoresizingMask(std::initializer_list<UIViewAutoresizing> flags) {
    autoresizingMask_ = 0;
    for (auto flag : flags)
        autoresizingMask_ |= static_cast<std::uint32_t>(flag);
}

std::optional<UIColor> UIView::effectiveTintColor() const {
    for (const UIView* view = this; view;) {
        if (view->tintColor_)
            return view->tintColor_;
        auto parent = view->superview_.lock();
        view = parent.get();
    }
    return std::nullopt;
}

const UILayoutGuide& UIView::safeAreaLayoutGuide() const {
    if (!safeArea_) {
        safeArea_ = std::make_unique<UILayoutGuide>("safeArea(" + kind() + ")", this,
                                                    UILayoutGuide::Kind::safeArea);
    }
    return *safeArea_;
}

const UILayoutGuide& UIView::layoutMarginsGuide() const {
    if (!marginsGuide_) {
        marginsGuide_ = std::make_unique<UILayoutGuide>("layoutMargins(" + kind() + ")", this,
                                                        UILayoutGuide::Kind::layoutMargins);
    }
    return *marginsGuide_;
}

const UILayoutGuide& UIView::keyboardLayoutGuide() const {
    if (!keyboardGuide_) {
        keyboardGuide_ = std::make_unique<UILayoutGuide>("keyboard(" + kind() + ")", this,
                                                         UILayoutGuide::Kind::keyboard);
    }
    return *keyboardGuide_;
}

UIEdgeInsets UIView::safeAreaInsets() const {
    UIEdgeInsets insets;
    const CGSize size = frame_.size;
    if (auto parent = superview()) {
        const UIEdgeInsets outer = parent->safeAreaInsets();
        const CGSize outerSize = parent->frame_.size;
        const CGPoint origin = parent->boundsOrigin();
        const CGFloat left = frame_.origin.x - origin.x, top = frame_.origin.y - origin.y;
        insets.top = std::clamp<CGFloat>(outer.top - top, 0, size.height);
        insets.left = std::clamp<CGFloat>(outer.left - left, 0, size.width);
        insets.bottom = std::clamp<CGFloat>(top + size.height - (outerSize.height - outer.bottom),
                                            0, size.height);
        insets.right =
            std::clamp<CGFloat>(left + size.width - (outerSize.width - outer.right), 0, size.width);
    }
    if (auto controller = owningViewController()) {
        const UIEdgeInsets covered = controller->containerCoveredInsets();
        insets.top = std::max(insets.top, covered.top);
        insets.left = std::max(insets.left, covered.left);
        insets.bottom = std::max(insets.bottom, covered.bottom);
        insets.right = std::max(insets.right, covered.right);
        const UIEdgeInsets additional = controller->additionalSafeAreaInsets();
        insets.top += additional.top;
        insets.left += additional.left;
        insets.bottom += additional.bottom;
        insets.right += additional.right;
    }
    return insets;
}

std::shared_ptr<UIViewController> UIView::owningViewController() const {
    return std::dynamic_pointer_cast<UIViewController>(owner_.lock());
}

LayoutEngine& UIView::layoutEngine() {
    if (!layoutEngine_)
        layoutEngine_ = std::make_unique<LayoutEngine>(*this);
    return *layoutEngine_;
}

void UIView::setNeedsLayout() {
    // What it shows may change with it: drawn again, whether or not it waits for layout already.
    display_.changed = true;
    display_.measured.reset();
    setNeedsLayoutOnly();
}

void UIView::setNeedsLayoutOnly() {
    // The engine asks the view for its intrinsic size again, whatever the flag says.
    if (treeEngine_)
        treeEngine_->viewNeedsLayout(*this);
    if (!needsLayout_) {
        markNeedsLayout();
        scheduleWindowChange();
    }
}

void UIView::markNeedsLayout() {
    needsLayout_ = true;
    for (UIView* parent = liveSuperview(); parent && !parent->descendantNeedsLayout_;
         parent = parent->liveSuperview())
        parent->descendantNeedsLayout_ = true;
}

void UIView::invalidateIntrinsicContentSize() {
    setNeedsLayout();
    // Moves in the superview's layout are found when the window is drawn: its own drawing stays.
    if (auto parent = superview())
        parent->setNeedsLayoutOnly();
}

void UIView::setNeedsDisplay() {
    display_.changed = true;
    display_.measured.reset();
    scheduleWindowChange();
}

void UIView::setNeedsDisplayInRect(CGRect rect) {
    auto& part = display_.changedPart;
    part = part ? CGRectUnion(*part, rect) : rect;
    scheduleWindowChange();
}

void UIView::setNeedsDisplayOfSubtree() {
    display_.subtreeChanged = true;
    setNeedsDisplay();
}

UIView& UIView::root() {
    UIView* view = this;
    while (UIView* parent = view->liveSuperview())
        view = parent;
    return *view;
}

void UIView::scheduleWindowChange() {
    if (auto* window = root().asWindow())
        window->scheduleChangeNotification();
}

void UIView::layoutSubviews() {
    if (!treeEngine_)
        return;
    for (const auto& subview : held(subviews_)) {
        if (auto solved = treeEngine_->frame(*subview); solved && *solved != subview->frame_)
            subview->setFrame(*solved);
    }
}

namespace {

// Bounds the passes of one layoutIfNeeded: a layout that changes itself on every pass would
// otherwise never end.
constexpr int maximumLayoutPasses = 12;

const OSLog& layoutPassLog() {
    static const OSLog log("UIKit", "Layout");
    return log;
}

}  // namespace

void UIView::layoutIfNeeded() {
    veltra::checkOnMainThread();
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    std::shared_ptr<UIView> root = self;
    while (auto parent = root->superview())
        root = std::move(parent);
    LayoutEngine& engine = root->layoutEngine();
    for (int pass = 0; pass < maximumLayoutPasses; ++pass) {
        engine.update();
        // Layout starts at the topmost ancestor that needs it, as the platform's does.
        std::shared_ptr<UIView> start = self;
        for (auto view = superview(); view; view = view->superview()) {
            if (view->needsLayout_)
                start = view;
        }
        if (!start->layoutTree())
            return;
    }
    os_log_with_type(layoutPassLog(), OSLogType::error,
                     fmt::format("The layout of {} did not settle after {} passes; it stays as the "
                                 "last pass left it.",
                                 kind(), maximumLayoutPasses));
}

bool UIView::layoutTree() {
    bool laidOut = false;
    if (needsLayout_) {
        needsLayout_ = false;
        laidOut = true;
        if (auto controller = owningViewController(); controller && controller->isViewLoaded())
            controller->layOutRootView();
        else
            layoutSubviews();
    }
    // Only branches holding a view that needs layout are walked, and only they are held while
    // they are: a stack of hundreds of views is looked through, not copied. One marked while
    // they are is marked again here, for the next pass.
    if (!std::exchange(descendantNeedsLayout_, false))
        return laidOut;
    boost::container::small_vector<std::pair<std::shared_ptr<UIView>, std::size_t>, 4> marked;
    for (std::size_t i = 0; i < subviews_.size(); ++i) {
        if (subviews_[i]->needsLayout_ || subviews_[i]->descendantNeedsLayout_)
            marked.emplace_back(subviews_[i], i);
    }
    for (const auto& [subview, index] : marked) {
        laidOut = subview->layoutTree() || laidOut;
        if (!descendantNeedsLayout_)
            continue;
        // A branch's layout marked others: those after it are looked at as they are now, in
        // this pass, as though every subview had been held from the start.
        auto rest = std::vector(subviews_);
        auto next = std::find(rest.begin(), rest.end(), subview);
        next = next != rest.end()
                   ? next + 1
                   : rest.begin() + static_cast<std::ptrdiff_t>(std::min(index + 1, rest.size()));
        for (; next != rest.end(); ++next) {
            if ((*next)->needsLayout_ || (*next)->descendantNeedsLayout_)
                laidOut = (*next)->layoutTree() || laidOut;
        }
        break;
    }
    return laidOut;
}

CGSize UIView::systemLayoutSizeFitting(CGSize targetSize, UILayoutPriority horizontalPriority,
                                       UILayoutPriority verticalPriority) {
    veltra::checkOnMainThread();
    return LayoutEngine::measureFitting(*this, targetSize, horizontalPriority, verticalPriority);
}

CGPoint UIView::convertPoint(CGPoint point, const UIView* view) const {
    // Into the coordinates of the tree's root, then out into the other view's.
    const auto toRoot = [](const UIView* from, CGPoint at) {
        std::shared_ptr<UIView> parent;
        for (const UIView* current = from; (parent = current->superview_.lock());
             current = parent.get()) {
            const CGPoint origin = parent->boundsOrigin();
            at.x += current->frame_.origin.x - origin.x;
            at.y += current->frame_.origin.y - origin.y;
        }
        return at;
    };
    const CGPoint inRoot = toRoot(this, point);
    if (!view)
        return inRoot;
    const CGPoint viewOrigin = toRoot(view, {});
    return {inRoot.x - viewOrigin.x, inRoot.y - viewOrigin.y};
}

CGRect UIView::convertRect(CGRect rect, const UIView* view) const {
    return {convertPoint(rect.origin, view), rect.size};
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    veltra::checkOnMainThread();
    if (!recognizer)
        return;
    if (auto previous = recognizer->view(); previous && previous.get() != this)
        previous->removeGestureRecognizer(recognizer);
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) ==
        gestureRecognizers_.end())
        gestureRecognizers_.push_back(recognizer);
    recognizer->setView(std::static_pointer_cast<UIView>(shared_from_this()));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto found = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (found == gestureRecognizers_.end())
        return;
    gestureRecognizers_.erase(found);
    recognizer->setView({});
}

namespace {

// The properties that this library's setters note, each kept as a flag of the view: most views
// set one or two, and a list of their names cost an allocation per view.
constexpr std::array<std::string_view, 8> flaggedAppearanceProperties = {
    "backgroundColor", "tintColor",    "font",        "textColor",
    "barStyle",        "barTintColor", "translucent", "searchBarStyle"};

std::uint16_t appearanceFlagOf(std::string_view property) {
    for (std::size_t index = 0; index < flaggedAppearanceProperties.size(); ++index) {
        if (flaggedAppearanceProperties[index] == property)
            return static_cast<std::uint16_t>(1u << index);
    }
    return 0;
}

}  // namespace

bool UIView::isAppearancePropertySet(std::string_view property) const {
    if (const auto flag = appearanceFlagOf(property))
        return (appearanceFlags_ & flag) != 0;
    return std::find(otherAppearancePropertiesSet_.begin(), otherAppearancePropertiesSet_.end(),
                     property) != otherAppearancePropertiesSet_.end();
}

void UIView::noteAppearancePropertySet(std::string_view property) {
    if (UIAppearance::isApplying(*this))
        return;
    if (const auto flag = appearanceFlagOf(property)) {
        appearanceFlags_ |= flag;
        return;
    }
    if (!isAppearancePropertySet(property))
        otherAppearancePropertiesSet_.emplace_back(property);
}

void UIView::movedToWindow(bool inWindow) {
    if (inWindow)
        UIAppearance::apply(*this);
    didMoveToWindow();
    if (auto controller = owningViewController())
        controller->rootViewDidMoveToWindow(inWindow);
    for (const auto& subview : held(subviews_))
        subview->movedToWindow(inWindow);
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    insertSubview(std::move(view), subviews_.size());
}

void UIView::insertSubview(std::shared_ptr<UIView> view, std::size_t index) {
    veltra::checkOnMainThread();
    veltra::precondition(view != nullptr && view.get() != this, "A view cannot contain itself");
    veltra::precondition(!isDescendant(*view), "A view cannot contain one of its ancestors");
    if (view->liveSuperview() == this) {
        // Only the order changes: constraints and window stay as they are.
        std::erase(subviews_, view);
        subviews_.insert(
            subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())),
            view);
        didAddSubview(view);
        view->setNeedsDisplayOfSubtree();
        return;
    }
    const bool wasInWindow = view->window() != nullptr;
    view->removeFromSuperview();
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    view->superview_ = self;
    view->superviewPointer_ = this;
    // No longer a root: the tree it joins lays it out.
    view->layoutEngine_.reset();
    view->markNeedsLayout();
    setNeedsLayoutOnly();
    // Most views that hold any hold a few: one allocation for them.
    if (subviews_.empty())
        subviews_.reserve(4);
    subviews_.insert(
        subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
    if (treeEngine_)
        treeEngine_->subtreeDidJoin(*view);
    view->setNeedsDisplayOfSubtree();
    didAddSubview(view);
    const bool inWindow = window() != nullptr;
    if (inWindow || wasInWindow)
        view->movedToWindow(inWindow);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    if (view && view->superview().get() == this)
        insertSubview(view, subviews_.size());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    if (view && view->superview().get() == this)
        insertSubview(view, 0);
}

void UIView::removeFromSuperview() {
    veltra::checkOnMainThread();
    auto parent = superview_.lock();
    if (!parent)
        return;
    const auto oldWindow = window();
    const bool wasInWindow = oldWindow != nullptr;
    // A field leaving the window ends its editing, and the keyboard goes unless another field
    // takes it: what is typed next never reaches a field no longer shown.
    if (const auto responder = oldWindow ? oldWindow->firstResponder() : nullptr;
        responder && (responder.get() == this || responder->isDescendant(*this)))
        responder->resignFirstResponder();
    // What it showed goes with it.
    if (oldWindow)
        oldWindow->invalidateDrawing(display_.drawnSubtree);
    parent->willRemoveSubview(*this);
    if (treeEngine_)
        treeEngine_->subtreeWillLeave(*this);
    superview_.reset();
    superviewPointer_ = nullptr;
    auto self = shared_from_this();  // the superview may hold the last reference
    std::erase_if(parent->subviews_, [this](const auto& view) { return view.get() == this; });
    parent->setNeedsLayoutOnly();
    // Constraints within the subtree go along with it; those that reach outside end.
    boost::unordered_flat_set<const void*> inside;
    const auto collect = [&inside](const UIView& view, const auto& self) -> void {
        for (const void* item : view.layoutItems()) {
            if (item)
                inside.insert(item);
        }
        for (const auto& subview : view.subviews())
            self(*subview, self);
    };
    collect(*this, collect);
    std::vector<std::shared_ptr<NSLayoutConstraint>> leaving;
    for (const void* item : inside) {
        for (auto& constraint : NSLayoutConstraint::constraintsOf(item)) {
            if (constraint->secondItem() && inside.contains(constraint->firstItem()) !=
                                                inside.contains(constraint->secondItem()))
                leaving.push_back(std::move(constraint));
        }
    }
    // In the order they were activated, as the platform ends them.
    std::sort(leaving.begin(), leaving.end(), [](const auto& a, const auto& b) {
        return a->activationSerial() < b->activationSerial();
    });
    NSLayoutConstraint::deactivate(leaving);
    if (wasInWindow)
        movedToWindow(false);
}

bool UIView::isDescendant(const UIView& ancestor) const {
    for (const UIView* view = liveSuperview(); view; view = view->liveSuperview()) {
        if (view == &ancestor)
            return true;
    }
    return false;
}

std::shared_ptr<UIWindow> UIView::window() {
    // A view still being made (not yet shared) lies in no window.
    if (weak_from_this().expired())
        return nullptr;
    UIWindow* window = root().asWindow();
    return window ? std::static_pointer_cast<UIWindow>(window->shared_from_this()) : nullptr;
}

bool UIView::becomeFirstResponder() {
    auto window = this->window();
    if (!window || !canBecomeFirstResponder())
        return false;
    return window->makeFirstResponder(std::static_pointer_cast<UIView>(shared_from_this()));
}

bool UIView::resignFirstResponder() {
    auto window = this->window();
    return !window || window->firstResponder().get() != this || window->makeFirstResponder(nullptr);
}

bool UIView::endEditing(bool force) {
    (void)force;
    auto window = this->window();
    auto responder = window ? window->firstResponder() : nullptr;
    if (!responder || (responder.get() != this && !responder->isDescendant(*this)))
        return true;
    return responder->resignFirstResponder();
}

bool UIView::isFirstResponder() {
    auto window = this->window();
    return window && window->firstResponder().get() == this;
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    if (auto owner = owner_.lock())
        return owner;
    return superview();
}

std::shared_ptr<UIView> UIView::viewWithAccessibilityIdentifier(std::string_view identifier) {
    if (accessibilityIdentifier_ == identifier)
        return std::static_pointer_cast<UIView>(shared_from_this());
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithAccessibilityIdentifier(identifier))
            return found;
    }
    return nullptr;
}

namespace {

// Whether an active constraint sets the view's width or height to 0.
bool isCollapsedByAConstraint(const UIView& view) {
    bool collapsed = false;
    NSLayoutConstraint::forEachConstraintOf(&view, [&](const NSLayoutConstraint& constraint) {
        if (constraint.firstItem() == &view && !constraint.secondItem() &&
            constraint.relation() == NSLayoutRelation::equal && constraint.constant() == 0 &&
            (constraint.firstAttribute() == NSLayoutAttribute::width ||
             constraint.firstAttribute() == NSLayoutAttribute::height))
            collapsed = true;
    });
    return collapsed;
}

}  // namespace

std::string UIView::treeDescription() const {
    std::string text;
    auto describe = [&text](const UIView& view, int depth, const auto& self) -> void {
        text += fmt::format("{:{}}{} ({}, {}, {}, {})", "", depth * 2, view.kind(),
                            view.frame_.origin.x, view.frame_.origin.y, view.frame_.size.width,
                            view.frame_.size.height);
        if (!view.accessibilityIdentifier_.empty())
            text += " id=" + view.accessibilityIdentifier_;
        if (view.hidden_)
            text += " hidden";
        if (view.alpha_ != 1)
            text += fmt::format(" alpha={}", view.alpha_);
        if (view.tag_ != 0)
            text += fmt::format(" tag={}", view.tag_);
        // A view the constraints place that ends without area is a layout fault worth seeing,
        // unless a constraint collapses it on purpose.
        if (!view.translatesMask_ && !view.hidden_ &&
            (view.frame_.size.width <= 0 || view.frame_.size.height <= 0) &&
            !isCollapsedByAConstraint(view))
            text += " NO-AREA";
        if (view.backgroundColor_) {
            text += " background=";
            for (auto component : view.backgroundColor_->components())
                text += fmt::format("{}{}", text.back() == '=' ? "" : ",", component);
        }
        text += '\n';
        for (const auto& subview : view.subviews_)
            self(*subview, depth + 1, self);
    };
    describe(*this, 0, describe);
    return text;
}

std::vector<std::shared_ptr<NSLayoutConstraint>> UIView::constraints() const {
    const UIView& view = *this;
    // Each view of the subtree with the child of `view` it lies under (the view itself for it).
    std::map<const void*, const UIView*> branches{{&view, &view}};
    std::vector<std::pair<const UIView*, const UIView*>> pending;
    for (const auto& child : view.subviews())
        pending.emplace_back(child.get(), child.get());
    while (!pending.empty()) {
        const auto [current, branch] = pending.back();
        pending.pop_back();
        branches[current] = branch;
        for (const auto& child : current->subviews())
            pending.emplace_back(child.get(), branch);
    }
    std::vector<std::shared_ptr<NSLayoutConstraint>> held;
    for (const auto& constraint : NSLayoutConstraint::activeConstraints()) {
        const auto first = branches.find(constraint->firstItem());
        if (first == branches.end())
            continue;
        if (!constraint->secondItem()) {
            if (first->second == &view)
                held.push_back(constraint);
            continue;
        }
        const auto second = branches.find(constraint->secondItem());
        if (second == branches.end())
            continue;
        if (first->second != second->second || first->second == &view)
            held.push_back(constraint);
    }
    return held;
}
