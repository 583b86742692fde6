#include "Platform/UIKit/UIView.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NoDestructor.h"
#include "Platform/Foundation/Precondition.h"
#include "Platform/Foundation/SequenceChecker.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

struct Animations {
    bool enabled = true;
    bool defersCompletions = false;
    bool completesOnClock = false;
    std::vector<UIViewAnimation> recorded;
    std::vector<std::pair<std::size_t, std::function<void(bool)>>> pending;
    std::vector<double> running;  // durations of the animation blocks now running, innermost last
};

// Main thread only, as every view.
Animations& animations() {
    veltra::dcheckOnMainThread();
    static NoDestructor<Animations> state;
    return *state;
}

}  // namespace

UIView::UIView(CGRect frame) : frame_(frame) {}

UIView::~UIView() {
    NSLayoutConstraint::deactivateConstraints(this);
}

void UIView::setHidden(bool hidden) {
    veltra::dcheckOnMainThread();
    hidden_ = hidden;
    if (hiddenObservers_)
        hiddenObservers_->notify(0);
}

void UIView::setFrame(CGRect frame) {
    veltra::dcheckOnMainThread();
    const CGSize oldSize = frame_.size;
    frame_ = frame;
    if (oldSize.width != frame.size.width || oldSize.height != frame.size.height)
        resizeSubviews(oldSize);
    if (frameObservers_)
        frameObservers_->notify(0);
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
    // A copy: a resized subview's observers may change this view's subviews.
    for (const auto& subview : std::vector(subviews_)) {
        const auto mask = subview->autoresizingMask_;
        if (!subview->translatesMask_ || mask == 0)
            continue;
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
    if (hidden_ || alpha_ < 0.01 || !pointInside(point))
        return nullptr;
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        const auto& subview = *it;
        const CGPoint local{point.x - subview->frame_.origin.x, point.y - subview->frame_.origin.y};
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
    if (!safeArea_)
        safeArea_ = std::make_unique<UILayoutGuide>("safeArea(" + kind() + ")");
    return *safeArea_;
}

void UIView::animate(double duration, const std::function<void()>& body,
                     std::function<void(bool finished)> completion) {
    animate(duration, 0, {}, body, std::move(completion));
}

void UIView::animate(double duration, double delay, UIViewAnimationOptions options,
                     const std::function<void()>& body,
                     std::function<void(bool finished)> completion) {
    auto& state = animations();
    if (!state.enabled) {
        // The changes take effect at once and the completion hears of it at once.
        duration = 0;
        delay = 0;
    }
    state.recorded.push_back({duration, delay, options, false});
    if (body) {
        state.running.push_back(duration);
        body();
        animations().running.pop_back();
    }
    if (state.defersCompletions && state.enabled) {
        state.pending.emplace_back(state.recorded.size() - 1, std::move(completion));
        return;
    }
    if (state.completesOnClock && state.enabled) {
        const auto index = state.recorded.size() - 1;
        DispatchQueue::main()->asyncAfter(std::chrono::duration_cast<Clock::Duration>(
                                              std::chrono::duration<double>(delay + duration)),
                                          [index, completion = std::move(completion)] {
                                              auto& current = animations();
                                              if (index < current.recorded.size())
                                                  current.recorded[index].completed = true;
                                              if (completion)
                                                  completion(true);
                                          });
        return;
    }
    state.recorded.back().completed = true;
    if (completion)
        completion(true);
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    veltra::dcheckOnMainThread();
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

std::optional<double> UIView::inheritedAnimationDuration() {
    const auto& running = animations().running;
    return running.empty() ? std::nullopt : std::optional<double>(running.back());
}

void UIView::setAnimationsEnabled(bool enabled) {
    animations().enabled = enabled;
}

bool UIView::areAnimationsEnabled() {
    return animations().enabled;
}

void UIView::setDefersAnimationCompletions(bool defers) {
    animations().defersCompletions = defers;
}

void UIView::setCompletesAnimationsOnClock(bool timed) {
    animations().completesOnClock = timed;
}

void UIView::completePendingAnimations(bool finished) {
    auto& state = animations();
    auto pending = std::move(state.pending);
    state.pending.clear();
    for (auto& [index, completion] : pending) {
        if (index < state.recorded.size())
            state.recorded[index].completed = true;
        if (completion)
            completion(finished);
    }
}

std::vector<UIViewAnimation> UIView::recordedAnimations() {
    return animations().recorded;
}

void UIView::clearRecordedAnimations() {
    animations().recorded.clear();
    animations().pending.clear();
}

void UIView::movedToWindow(bool inWindow) {
    if (inWindow)
        UIAppearance::apply(*this);
    didMoveToWindow();
    for (const auto& subview : std::vector(subviews_))
        subview->movedToWindow(inWindow);
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    veltra::dcheckOnMainThread();
    veltra::precondition(view != nullptr && view.get() != this, "A view cannot contain itself");
    veltra::precondition(!isDescendant(*view), "A view cannot contain one of its ancestors");
    const bool wasInWindow = view->window() != nullptr;
    view->removeFromSuperview();
    auto self = std::static_pointer_cast<UIView>(shared_from_this());
    view->superview_ = self;
    subviews_.push_back(view);
    didAddSubview(view);
    const bool inWindow = window() != nullptr;
    if (inWindow || wasInWindow)
        view->movedToWindow(inWindow);
}

void UIView::removeFromSuperview() {
    veltra::dcheckOnMainThread();
    auto parent = superview_.lock();
    if (!parent)
        return;
    const bool wasInWindow = window() != nullptr;
    superview_.reset();
    auto self = shared_from_this();  // the superview may hold the last reference
    std::erase_if(parent->subviews_, [this](const auto& view) { return view.get() == this; });
    NSLayoutConstraint::deactivateConstraints(this);
    if (wasInWindow)
        movedToWindow(false);
}

bool UIView::isDescendant(const UIView& ancestor) const {
    for (auto view = superview(); view; view = view->superview()) {
        if (view.get() == &ancestor)
            return true;
    }
    return false;
}

std::shared_ptr<UIWindow> UIView::window() {
    std::shared_ptr<UIView> root = std::static_pointer_cast<UIView>(shared_from_this());
    while (auto parent = root->superview())
        root = std::move(parent);
    return std::dynamic_pointer_cast<UIWindow>(root);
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
