#include "VeltraMobileClient/VeltraMobileClient/Case/CaseTransitions.h"

#include <charconv>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIKeyboard.h"
#include "Platform/UIKit/UIWindow.h"
#include "Platform/WebKit/WKWebView.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/MobileHeaderTint.h"

namespace {

void collectCaseHeaderViews(const UIView& view, std::vector<std::shared_ptr<UIView>>& out) {
    for (const auto& subview : view.subviews()) {
        out.push_back(subview);
        collectCaseHeaderViews(*subview, out);
    }
}

std::vector<std::shared_ptr<UIView>> caseHeaderContent(CaseViewController& screen) {
    std::vector<std::shared_ptr<UIView>> views;
    collectCaseHeaderViews(*screen.headerView(), views);
    return views;
}

std::optional<double> parseCaseRectNumber(std::string_view text) {
    double value = 0;
    const auto* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

}  // namespace

void CaseViewTransitionHandler::animateTransition(
    const std::shared_ptr<UIViewControllerContextTransitioning>& context) {
    veltra::checkOnMainThread();
    auto from = context->fromViewController();
    auto to = context->toViewController();
    auto toView = context->toView();
    auto navigation = from ? from->navigationController() : nullptr;
    auto bar = navigation ? navigation->navigationBar() : nullptr;
    auto pushed = std::dynamic_pointer_cast<CaseViewController>(to);
    auto popped = std::dynamic_pointer_cast<CaseViewController>(from);
    if (!from || !to || !toView || !bar || (!pushed && !popped)) {
        context->completeTransition(true);
        return;
    }
    auto container = context->containerView();
    const CGRect initial = context->initialFrame(*from);
    const CGRect final = context->finalFrame(*to);

    auto band = UIView::make();
    band->setFrame(CGRect::make(0, final.origin.y, bar->frame().size.width,
                                initial.origin.y - final.origin.y));
    band->setBackgroundColor(mobileHeaderBackgroundColor());
    container->addSubview(band);
    std::weak_ptr<UIView> weakBand = band;
    auto finish = [context, weakBand](bool finished) {
        context->completeTransition(finished);
        if (auto shown = weakBand.lock())
            shown->removeFromSuperview();
    };

    if (pushed) {
        toView->setFrame(
            CGRect::make(final.size.width, final.origin.y, final.size.width, final.size.height));
        pushed->layoutViewIfNeeded();
        const auto header = pushed->headerView();
        const CGRect headerFrame = header->frame();
        header->setFrame(CGRect::make(headerFrame.origin.x, headerFrame.origin.y,
                                      headerFrame.size.width, band->frame().size.height));
        auto content = caseHeaderContent(*pushed);
        for (const auto& view : content)
            view->setAlpha(0);
        container->addSubview(toView);
        UIView::animate(
            duration,
            [content, toView, final, header, headerFrame] {
                for (const auto& view : content)
                    view->setAlpha(1);
                toView->setFrame(final);
                header->setFrame(headerFrame);
            },
            finish);
        return;
    }
    toView->setFrame(
        CGRect::make(-final.size.width, final.origin.y, final.size.width, final.size.height));
    container->addSubview(toView);
    auto content = caseHeaderContent(*popped);
    auto fromView = popped->view();
    const double fade = 0.75 * duration;
    UIView::animate(
        duration,
        [content, toView, final, fromView, fade] {
            UIView::animate(fade, [content] {
                for (const auto& view : content)
                    view->setAlpha(0);
            });
            toView->setFrame(final);
            CGRect moved = fromView->frame();
            moved.origin.x = moved.size.width;
            fromView->setFrame(moved);
        },
        finish);
}

// ---------------------------------------------------------------------------------------------

void CaseKeyboardTracker::attach(const std::shared_ptr<WKWebView>& webView) {
    veltra::checkOnMainThread();
    webView_ = webView;
    isKeyboardPresented_ = false;
    auto scrollView = scrollView_.lock();
    initialBottomInset_ = scrollView ? scrollView->contentInset().bottom : 0;
    lastDeltaOffset_.reset();
    observations_.clear();
    if (!webView)
        return;
    // The web view stand-in never moves its own content for the keyboard, so there is no
    // observation of its own to end here; the tracker alone answers the keyboard.
    std::weak_ptr<CaseKeyboardTracker> weak = weak_from_this();
    auto center = NotificationCenter::defaultCenter();
    observations_.push_back(center->addObserver(UIKeyboard::willShowNotification, nullptr,
                                                [weak](const Notification& notification) {
                                                    if (auto self = weak.lock())
                                                        self->keyboardWillShow(notification);
                                                }));
    observations_.push_back(
        center->addObserver(UIKeyboard::didShowNotification, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->keyboardDidShow();
        }));
    for (const char* name : {UIKeyboard::willHideNotification, UIKeyboard::didHideNotification})
        observations_.push_back(center->addObserver(name, nullptr, [weak](const Notification&) {
            if (auto self = weak.lock())
                self->keyboardWillHide();
        }));
}

void CaseKeyboardTracker::keyboardWillShow(const Notification& notification) {
    veltra::checkOnMainThread();
    auto webView = webView_.lock();
    auto window = webView ? webView->window() : nullptr;
    auto caseView = caseView_.lock();
    if (isKeyboardPresented_ || !window || !caseView)
        return;
    const CGFloat windowHeight = window->bounds().size.height;
    CGFloat keyboardHeight = 0;
    if (auto found = notification.userInfo.find(UIKeyboard::frameEndUserInfoKey);
        found != notification.userInfo.end())
        if (const auto* rect = std::any_cast<CGRect>(&found->second))
            keyboardHeight = rect->size.height;
    const CGFloat webTop = webView->convertPoint({0, 0}, nullptr).y;
    const CGFloat caseBottom =
        caseView->convertPoint({0, caseView->frame().size.height}, nullptr).y;
    const CGFloat overlap = keyboardHeight - (windowHeight - caseBottom);
    const CGFloat keyboardTop = windowHeight - keyboardHeight;
    std::weak_ptr<CaseKeyboardTracker> weak = weak_from_this();
    webView->evaluateJavaScript(focusedRectScript, [weak, webTop, overlap, keyboardTop](
                                                       Result<WKWebView::JavaScriptResult> result) {
        auto self = weak.lock();
        if (!self)
            return;
        std::optional<std::string> answer;
        if (result && result.value())
            if (const auto* text = result.value()->stringValue())
                answer = *text;
        self->applyFocusedRect(answer, webTop, overlap, keyboardTop);
    });
}

std::optional<CGFloat> CaseKeyboardTracker::fieldBottom(const std::optional<std::string>& answer,
                                                        CGFloat webTop) {
    if (!answer)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::string_view rest = *answer;
    while (!rest.empty()) {
        const auto cut = rest.find(';');
        const auto part = rest.substr(0, cut);
        if (!part.empty())
            parts.push_back(part);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    if (parts.size() != 2)
        return std::nullopt;
    const auto y = parseCaseRectNumber(parts[0]);
    const auto height = parseCaseRectNumber(parts[1]);
    if (!y || !height)
        return std::nullopt;
    const double clamped = *height <= 70 ? 70 : *height > 150 ? 150 : *height;
    return webTop + *y + clamped;
}

void CaseKeyboardTracker::applyFocusedRect(const std::optional<std::string>& answer, CGFloat webTop,
                                           CGFloat overlap, CGFloat keyboardTop) {
    veltra::checkOnMainThread();
    const auto bottom = fieldBottom(answer, webTop);
    auto scrollView = scrollView_.lock();
    if (!bottom || !scrollView)
        return;
    scrollView->setContentInset({0, 0, overlap, 0});
    const CGFloat delta = *bottom - keyboardTop;
    if (delta > 0) {
        lastDeltaOffset_ = delta;
        scrollView->setContentOffset({0, scrollView->contentOffset().y + delta}, true);
    } else {
        lastDeltaOffset_.reset();
    }
}

void CaseKeyboardTracker::keyboardDidShow() {
    veltra::checkOnMainThread();
    isKeyboardPresented_ = true;
}

void CaseKeyboardTracker::keyboardWillHide() {
    veltra::checkOnMainThread();
    auto scrollView = scrollView_.lock();
    if (!scrollView)
        return;
    if (lastDeltaOffset_) {
        scrollView->setContentOffset({0, scrollView->contentOffset().y - *lastDeltaOffset_});
        lastDeltaOffset_ = 0;
    }
    auto insets = scrollView->contentInset();
    insets.bottom = initialBottomInset_;
    scrollView->setContentInset(insets);
    isKeyboardPresented_ = false;
}
