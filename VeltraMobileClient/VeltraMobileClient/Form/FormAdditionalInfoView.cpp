/*
 * Shows a text as a card over the parent view and keeps the card's height and side in step with
 * the size of the rendered page. show() puts up the card at a provisional height, and later size
 * reports from the page's scroll view pass through contentSizeDidChange(), which drops the ones of
 * no use, to relayout(), which measures the room around the anchor. The two constraints are shared
 * state: show() creates them, relayout() changes the height and replaces the position, and close()
 * clears both. The handlers check the alive_ token before they touch the object.
 */
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAdditionalInfoView.h"

#include <algorithm>

#include "Platform/Foundation/MainThread.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIScrollView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"
#include "VeltraMobileSDK/Sources/Core/VKTLog.h"

FormAdditionalInfoView::FormAdditionalInfoView(std::weak_ptr<UIView> parentView)
    : richTextView_(RichTextView::make(RichTextView::Mode::viewer, {})),
      parentView_(std::move(parentView)) {}

void FormAdditionalInfoView::show(const std::string& text, const std::shared_ptr<UIView>& anchor) {
    veltra::checkOnMainThread();
    if (activeView_)
        activeView_->removeFromSuperview();
    // The observation of the previous card is dropped before the new text is set, so a size change
    // caused by that text is not handled for a card already taken away.
    heightObservation_ = {};
    richTextView_->setValue(text);
    auto card = makeContainer();
    // A height of 100 is only a start, kept until the first size report that reaches relayout().
    height_ = card->heightAnchor().constraintEqualToConstant(100);
    position_ = card->topAnchor().constraintEqualTo(anchor->bottomAnchor(), 4);
    std::weak_ptr<bool> alive = alive_;
    // Held weakly, so the observation does not keep a removed card or the anchor's view in memory.
    std::weak_ptr<UIView> weakCard = card;
    std::weak_ptr<UIView> weakAnchor = anchor;
    heightObservation_ = richTextView_->webView()->scrollView()->observeContentSize(
        [this, alive, weakCard, weakAnchor] {
            auto shownCard = weakCard.lock();
            auto shownAnchor = weakAnchor.lock();
            // The token dies with the popup, so `this` is alive here.
            if (alive.lock() && shownCard && shownAnchor)
                contentSizeDidChange(shownCard, shownAnchor);
        });
    auto background = UIView::make();
    background->setBackgroundColor(UIColor::clearColor());
    auto tap =
        std::make_shared<UITapGestureRecognizer>([this, alive](UIGestureRecognizer& gesture) {
            if (gesture.state() == UIGestureRecognizerState::ended && alive.lock())
                close();
        });
    background->addGestureRecognizer(tap);
    // The background joins the parent before the card is added, because position_ ties the card to
    // the anchor and Auto Layout needs both views under a common ancestor when a constraint is
    // activated.
    if (auto parent = parentView_.lock())
        ::addSubview(*parent, background, {}, {}, Constraint::allEdges());
    ::addSubview(*background, card, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)},
                 {height_, position_});
    activeView_ = background;
}

void FormAdditionalInfoView::contentSizeDidChange(const std::shared_ptr<UIView>& container,
                                                  const std::shared_ptr<UIView>& anchor) {
    veltra::checkOnMainThread();
    const auto& webView = richTextView_->webView();
    // height_ is null once close() has run. Reports during loading are dropped, so the card does
    // not jump through the sizes of a half-loaded page.
    if (!height_ || height_->constant() == webView->scrollView()->contentSize().height ||
        webView->isLoading())
        return;
    UIView::animate(0.35, [this, container, anchor] { relayout(container, anchor); });
}

void FormAdditionalInfoView::relayout(const std::shared_ptr<UIView>& container,
                                      const std::shared_ptr<UIView>& anchor) {
    veltra::checkOnMainThread();
    auto parent = parentView_.lock();
    auto anchorParent = anchor->superview();
    if (!parent || !anchorParent) {
        VKTLogWarning("Couldn't determine source frame, skipping.");
        return;
    }
    // The anchor's frame is in its superview's coordinates; it has to be in the parent's before it
    // can be compared with the parent's height.
    const CGRect frame = anchorParent->convertRect(anchor->frame(), parent.get());
    const CGFloat content = richTextView_->webView()->scrollView()->contentSize().height + 75;
    // With a parent 800 high and an anchor at y 500 that is 40 high, below is 800 - 540 - 40 = 220
    // and above is 500 - 40 = 460.
    const CGFloat below = parent->frame().size.height - (frame.origin.y + frame.size.height) - 40;
    const CGFloat above = frame.origin.y - 40;
    // The old position goes first: a top and a bottom constraint active together with the fixed
    // height would conflict.
    if (position_)
        position_->setActive(false);
    // Continuing those numbers, a page of 100 needs 175 and goes below, while a page of 300 needs
    // 375 and goes above at its full height. When neither side is enough the larger one wins and
    // the height is cut to it; on a tie the card goes above.
    if (content < below || above < below) {
        height_->setConstant(std::min(content, below));
        position_ = container->topAnchor().constraintEqualTo(anchor->bottomAnchor(), 4);
    } else {
        height_->setConstant(std::min(above, content));
        position_ = container->bottomAnchor().constraintEqualTo(anchor->topAnchor(), -4);
    }
    position_->setActive(true);
    // Laying out here, inside the animation block of contentSizeDidChange(), is what makes the new
    // constraints move the card gradually.
    parent->layoutIfNeeded();
}

// Two nested views are needed: the inner one clips its content to the rounded corners, and the
// same clipping on the outer one would cut off its shadow.
std::shared_ptr<UIView> FormAdditionalInfoView::makeContainer() {
    auto outer = UIView::make();
    outer->layer().shadowColor = UIColor::blackColor();
    outer->layer().shadowOffset = {0, 1};
    outer->layer().shadowOpacity = 0.2F;
    outer->layer().shadowRadius = 4;
    auto content = UIView::make();
    content->setBackgroundColor(UIColor::whiteColor());
    content->layer().cornerRadius = 4;
    content->setClipsToBounds(true);
    ::addSubview(*outer, content, {}, {}, Constraint::allEdges());
    // The header has a fixed height and the rich text is pinned between it and the bottom margin,
    // so a change of the card's height goes entirely to the text.
    auto header = makeHeader();
    ::addSubview(*content, header, {}, 44,
                 {Constraint::equal(NSLayoutAttribute::top, 16),
                  Constraint::equal(NSLayoutAttribute::leading, 16),
                  Constraint::equal(NSLayoutAttribute::trailing, -16)});
    ::addSubview(
        *content, richTextView_, {}, {},
        {Constraint::equal(NSLayoutAttribute::leading, 16),
         Constraint::equal(NSLayoutAttribute::trailing, -16),
         Constraint::equal(NSLayoutAttribute::bottom, -16),
         Constraint::equal(NSLayoutAttribute::top, anchorOf(*header, NSLayoutAttribute::bottom))});
    return outer;
}

std::shared_ptr<UIView> FormAdditionalInfoView::makeHeader() {
    auto header = UIView::make();
    auto title = UILabel::make();
    title->setFont(MobileTheme::current()->form.additionalInfoTitleFont);
    title->setText(VKTLocalizedString("Additional info"));
    // The button is added before the title, since the title's trailing constraint refers to it and
    // both must be in the header by then.
    auto closeButton = UIButton::make();
    closeButton->setTitle("\u2715");
    closeButton->setTitleColor(UIColor::blackColor());
    closeButton->setAccessibilityIdentifier("vka_form_additional_info_close");
    std::weak_ptr<bool> alive = alive_;
    closeButton->addTarget(alive_, "close", UIControlEvent::touchUpInside,
                           [this, alive](UIControl&) {
                               if (alive.lock())
                                   close();
                           });
    ::addSubview(
        *header, closeButton, 44, 44,
        {Constraint::equal(NSLayoutAttribute::trailing), Constraint::equal(NSLayoutAttribute::top),
         Constraint::equal(NSLayoutAttribute::bottom)});
    ::addSubview(
        *header, title, {}, {},
        {Constraint::equal(NSLayoutAttribute::leading), Constraint::equal(NSLayoutAttribute::top),
         Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::trailing,
                           anchorOf(*closeButton, NSLayoutAttribute::leading), 16)});
    return header;
}

// With nothing shown, this only swaps the rich text view. The observation ends before the view it
// watches is replaced.
void FormAdditionalInfoView::close() {
    veltra::checkOnMainThread();
    heightObservation_ = {};
    if (activeView_)
        activeView_->removeFromSuperview();
    activeView_.reset();
    position_.reset();
    height_.reset();
    // A new viewer means the next show() starts without the old text or a place in the old card; a
    // pointer taken from richTextView() earlier refers to the old one.
    richTextView_ = RichTextView::make(RichTextView::Mode::viewer, {});
}
