#pragma once
// A scrolling view with its bounce settings, an optional pull-to-refresh control and a delegate
// told of its scrolling. A finger's drag on it, or on any view inside it that takes no drag of
// its own (a field, a button, a row), moves its content along each axis the content overflows,
// as a phone's does: the content follows the finger, pulled past an edge less and less (when it
// bounces), and once the finger lifts it glides on with the finger's speed, slowing down, and
// springs back to its edge. The innermost scroll view that can move along the drag takes it.
// Main thread only.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Clock.h"
#include "Platform/UIKit/IndexPath.h"
#include "Platform/UIKit/ObserverList.h"
#include "Platform/UIKit/UIControl.h"

class UIPanGestureRecognizer;

class UIRefreshControl : public UIControl {
  public:
    using UIControl::UIControl;
    std::string kind() const override { return "UIRefreshControl"; }
    static std::shared_ptr<UIRefreshControl> make() { return std::make_shared<UIRefreshControl>(); }

    bool isRefreshing() const { return refreshing_; }
    void beginRefreshing() { refreshing_ = true; }
    void endRefreshing() { refreshing_ = false; }
    // Test driver: the user pulled the content down.
    void pullToRefresh() {
        refreshing_ = true;
        sendActions(UIControlEvent::valueChanged);
    }

  private:
    bool refreshing_ = false;
};

class UIScrollView;

class UIScrollViewDelegate {
  public:
    virtual ~UIScrollViewDelegate() = default;
    // After each move of the content offset.
    virtual void scrollViewDidScroll(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillBeginDragging(UIScrollView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDragging(UIScrollView& scrollView) { (void)scrollView; }
    // After an animated move of the offset (setContentOffset(_, true)) finished.
    virtual void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) { (void)scrollView; }
    // A tap on the status bar scrolls the view to the top unless this says no.
    virtual bool scrollViewShouldScrollToTop(UIScrollView& scrollView) {
        (void)scrollView;
        return true;
    }
    virtual void scrollViewDidScrollToTop(UIScrollView& scrollView) { (void)scrollView; }
};

class UIScrollView : public UIView {
  public:
    using UIView::UIView;
    std::string kind() const override { return "UIScrollView"; }
    const UIScrollView* asScrollView() const override { return this; }
    static std::shared_ptr<UIScrollView> make() { return std::make_shared<UIScrollView>(); }

    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool bounces) { alwaysBounceVertical_ = bounces; }
    CGSize contentSize() const { return contentSize_; }
    void setContentSize(CGSize size) {
        contentSize_ = size;
        setNeedsDisplay();
        contentSizeObservers_.notify(0);
    }
    // The observer runs after each write of the content size (not at once); main thread.
    ObservationToken observeContentSize(std::function<void()> observer) {
        return contentSizeObservers_.add(0, std::move(observer));
    }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled) { scrollEnabled_ = enabled; }
    // Room around the content the scroll view keeps (for the keyboard, say). A first responder
    // inside the scroll view is scrolled back into the part the new inset leaves visible.
    UIEdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(UIEdgeInsets insets);
    UIEdgeInsets scrollIndicatorInsets() const { return scrollIndicatorInsets_; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { scrollIndicatorInsets_ = insets; }
    CGPoint contentOffset() const { return contentOffset_; }
    // A moved offset lays the content out again (a table shows other rows) and tells the offset's
    // observers.
    void setContentOffset(CGPoint offset) {
        if (offset.x == contentOffset_.x && offset.y == contentOffset_.y)
            return;
        contentOffset_ = offset;
        boundsOriginDidChange();
        setNeedsLayout();
        setNeedsDisplay();
        contentOffsetObservers_.notify(0);
        if (auto delegate = scrollDelegate_.lock())
            delegate->scrollViewDidScroll(*this);
    }
    std::shared_ptr<UIScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
    void setScrollDelegate(std::weak_ptr<UIScrollViewDelegate> delegate) {
        scrollDelegate_ = std::move(delegate);
    }
    // Whether a tap on the status bar may scroll this view to the top; only when exactly one
    // scroll view in the window allows it does one scroll.
    bool scrollsToTop() const { return scrollsToTop_; }
    void setScrollsToTop(bool scrolls) { scrollsToTop_ = scrolls; }
    // The status bar was tapped: the one scroll view of the window that scrolls to the top and
    // whose delegate agrees moves there, animated. False when none or several qualify.
    static bool scrollToTopInWindow(UIView& window);
    // True while a finger drags the content.
    bool isDragging() const { return dragging_; }
    // True while the content glides on after a drag, or springs back to its edge.
    bool isDecelerating() const { return motion_.has_value(); }
    // The recognizer of the finger's drags (made on first use, and added to the view); the
    // window hands it the touches that begin in the view or inside it.
    const std::shared_ptr<UIPanGestureRecognizer>& panGestureRecognizer();
    // How much of its speed the gliding content keeps each millisecond, as a phone's normal
    // deceleration; how often it moves meanwhile.
    static constexpr double decelerationRate = 0.998;
    static constexpr auto motionInterval = std::chrono::milliseconds(1000 / 60);
    // The offsets the content can rest at: the content's edges with the insets around them.
    virtual CGPoint minimumContentOffset() const {
        return {-contentInset_.left, -contentInset_.top};
    }
    virtual CGPoint maximumContentOffset() const;
    // A finger's drag in window coordinates, from the touch path of the view or of a container
    // that holds it: the content follows the finger along each axis the content overflows, never
    // past its edges. dragTo is true once the content moved.
    void beginDragging(CGPoint windowPoint);
    bool dragTo(CGPoint windowPoint);
    void endDragging();
    // The observer runs at each move of the content offset; main thread.
    ObservationToken observeContentOffset(std::function<void()> observer) {
        return contentOffsetObservers_.add(0, std::move(observer));
    }
    // Animated, the move is an animation of the platform's scrolling duration.
    void setContentOffset(CGPoint offset, bool animated);
    // Whether the system adds the safe area and bars to the content inset by itself.
    enum class ContentInsetAdjustmentBehavior { automatic, scrollableAxes, never, always };
    ContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const {
        return insetAdjustment_;
    }
    void setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior behavior) {
        insetAdjustment_ = behavior;
    }
    // The content scrolls: subviews sit at their frames less the offset.
    CGPoint boundsOrigin() const override { return contentOffset_; }
    // Scrolls as little as needed to show `rect` (in content coordinates), vertically and
    // horizontally; the request is recorded for tests.
    void scrollRectToVisible(CGRect rect, bool animated);
    struct ScrollRequest {
        CGRect rect;
        bool animated = false;
    };
    const std::vector<ScrollRequest>& scrollRequests() const { return scrollRequests_; }
    // Where an item that lies from `start` for `length` along one axis of the content comes to
    // lie in the part of the bounds that starts at offset `shown` and is `visible` long (what
    // the insets leave uncovered): its leading edge there, its middle in the middle, its
    // trailing edge at the end, or, nearest, moved as little as shows it. The offset of that
    // part's start; the caller keeps it within the content.
    enum class ItemPlace { nearest, start, middle, end };
    static CGFloat offsetPlacing(CGFloat start, CGFloat length, ItemPlace place, CGFloat shown,
                                 CGFloat visible);
    // As the platform does for text input: the nearest scroll view around `view` scrolls to show
    // it; nothing when no scroll view holds it.
    static void scrollToVisibleInEnclosingScrollView(UIView& view);
    // The content inset as the system adjusted it (safe area and bars included); tests set it.
    UIEdgeInsets adjustedContentInset() const { return adjustedContentInset_; }
    void setAdjustedContentInset(UIEdgeInsets insets) { adjustedContentInset_ = insets; }
    // Shown as a subview while set.
    const std::shared_ptr<UIRefreshControl>& refreshControl() const { return refreshControl_; }
    void setRefreshControl(std::shared_ptr<UIRefreshControl> control) {
        if (refreshControl_ == control)
            return;
        if (refreshControl_)
            refreshControl_->removeFromSuperview();
        refreshControl_ = std::move(control);
        if (refreshControl_)
            addSubview(refreshControl_);
    }

  protected:
    // Of a table's or a collection's shown cells (index path to cell), the path of the one that
    // holds the point (in window coordinates); none when none does.
    template <class Cells>
    static std::optional<IndexPath> pathOfCellAt(const Cells& shown, CGPoint point) {
        for (const auto& [path, cell] : shown) {
            if (cell->superview() &&
                CGRectContainsPoint(cell->convertRect(cell->bounds(), nullptr), point))
                return path;
        }
        return std::nullopt;
    }

  private:
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    CGSize contentSize_;
    CGPoint contentOffset_{};
    UIEdgeInsets contentInset_;
    UIEdgeInsets scrollIndicatorInsets_;
    UIEdgeInsets adjustedContentInset_;
    ObserverList<int> contentSizeObservers_;
    ObserverList<int> contentOffsetObservers_;
    bool scrollEnabled_ = true;
    ContentInsetAdjustmentBehavior insetAdjustment_ = ContentInsetAdjustmentBehavior::automatic;
    std::shared_ptr<UIRefreshControl> refreshControl_;
    std::vector<ScrollRequest> scrollRequests_;
    std::weak_ptr<UIScrollViewDelegate> scrollDelegate_;
    bool scrollsToTop_ = true;
    bool dragging_ = false;
    CGPoint dragStart_{};
    CGPoint dragStartOffset_{};

    // The finger's drag, from the pan recognizer.
    friend class ScrollViewPanning;
    bool canScroll(bool horizontally) const;
    void panBegan();
    void panMoved(CGPoint translation);
    void panEnded(CGPoint fingerVelocity);
    void stopMotion();
    void moveOn(std::uint64_t generation);
    std::shared_ptr<UIPanGestureRecognizer> pan_;
    struct Motion {
        CGPoint velocity;  // of the offset, in points per second
        Clock::TimePoint last;
    };
    std::optional<Motion> motion_;
    std::uint64_t motionGeneration_ = 0;
};

class UIActivityIndicatorView : public UIView {
  public:
    enum class Style { medium = 100, large = 101 };

    explicit UIActivityIndicatorView(Style style = Style::medium) : style_(style) {
        setHidden(true);
    }
    std::string kind() const override { return "UIActivityIndicatorView"; }
    void drawContent(_cairo* context, CGRect bounds) override;
    static std::shared_ptr<UIActivityIndicatorView> make(Style style = Style::medium) {
        return std::make_shared<UIActivityIndicatorView>(style);
    }

    Style style() const { return style_; }
    void setStyle(Style style) { style_ = style; }
    const std::optional<UIColor>& color() const { return color_; }
    void setColor(std::optional<UIColor> color) { color_ = std::move(color); }
    bool isAnimating() const { return animating_; }
    CGSize intrinsicContentSize() override {
        return style_ == Style::large ? CGSize{37, 37} : CGSize{20, 20};
    }
    // Hidden while stopped, as hidesWhenStopped is on.
    void startAnimating() {
        animating_ = true;
        setHidden(false);
    }
    void stopAnimating() {
        animating_ = false;
        setHidden(true);
    }

  private:
    Style style_;
    std::optional<UIColor> color_;
    bool animating_ = false;
};
