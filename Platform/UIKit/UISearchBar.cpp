/*
 * Draws a magnifier, builds the search field around it and lays the field out in a bar beside an
 * optional Cancel button. The field's rect methods build on one another: the text gets what the
 * left view, right view and clear button leave over. Showing or hiding Cancel only records the
 * state and requests layout; the layout pass then hides or places the button and sizes the field.
 * A tap on Cancel reaches the delegate first, then the stored action.
 */
#include "Platform/UIKit/UISearchBar.h"

#include <cmath>

#include "Platform/UIKit/UIScreen.h"

namespace {

// Gap between the magnifier or clear button and the text.
constexpr CGFloat textGap = 6;

// The platform's magnifier: a ring with a handle to the lower right, as a template.
std::shared_ptr<UIImage> magnifierImage(CGFloat side, CGFloat scale) {
    // A 16-point side at scale 2 gives 32 pixels a side; the shapes below stay in points.
    const auto pixels = std::size_t(std::lround(side * scale));
    UIImageBitmap bitmap{pixels, pixels, std::vector<UIImagePixel>(pixels * pixels)};
    // In points: the ring's centre, radius and line width, and the handle's ends and width.
    const double centre = side * 0.4, radius = side * 0.3, ring = side * 0.11;
    // On the diagonal the ring's centre line lies about 0.707 of the radius along each axis, so
    // starting at 0.72 makes the handle overlap the ring and leaves no gap.
    const double handleStart = centre + radius * 0.72, handleEnd = side * 0.9, handle = side * 0.13;
    // Four samples a side per pixel for the edges' coverage.
    constexpr int samples = 4;
    for (std::size_t y = 0; y < pixels; ++y)
        for (std::size_t x = 0; x < pixels; ++x) {
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double px = (double(x) + (sx + 0.5) / samples) / scale;
                    const double py = (double(y) + (sy + 0.5) / samples) / scale;
                    const double fromCentre = std::hypot(px - centre, py - centre);
                    // Along the handle's diagonal, clamped to its ends.
                    const double along = std::clamp((px + py) / 2, handleStart, handleEnd);
                    // With the projection clamped, this is the distance to a line segment, which
                    // rounds the handle's ends.
                    const double fromHandle = std::hypot(px - along, py - along);
                    if (std::abs(fromCentre - radius) <= ring / 2 || fromHandle <= handle / 2)
                        ++inside;
                }
            // Only alpha carries the shape, as a template takes its colour from the tint: 8 of 16
            // samples inside give 127.5, stored as 128.
            bitmap.pixels[y * pixels + x] = {
                0, 0, 0, std::uint8_t(std::lround(255.0 * inside / (samples * samples)))};
        }
    return UIImage::make(std::move(bitmap), scale)
        ->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
}

}  // namespace

std::shared_ptr<UISearchTextField> UISearchTextField::make() {
    auto field = std::make_shared<UISearchTextField>();
    auto magnifier = std::make_shared<UIImageView>();
    magnifier->setImage(magnifierImage(magnifierSide, UIScreen::mainScreenScale()));
    magnifier->setFrame(CGRect::make(0, 0, magnifierSide, magnifierSide));
    // The platform's secondary grey, until the owner tints it.
    magnifier->setTintColor(UIColor::rgba(0.24, 0.24, 0.26, 0.6));
    field->setLeftView(std::move(magnifier));
    field->setLeftViewMode(UITextFieldViewMode::always);
    return field;
}

CGRect UISearchTextField::leftViewRect(CGRect bounds) {
    CGRect rect = UITextField::leftViewRect(bounds);
    // A rect without width means no left view; it stays unshifted, and textRect makes the same
    // test.
    if (rect.size.width > 0)
        rect.origin.x += padding;
    return rect;
}

CGRect UISearchTextField::rightViewRect(CGRect bounds) {
    CGRect rect = UITextField::rightViewRect(bounds);
    if (rect.size.width > 0)
        rect.origin.x -= padding;
    return rect;
}

CGRect UISearchTextField::clearButtonRect(CGRect bounds) {
    const CGFloat side = std::min<CGFloat>(19, bounds.size.height);
    const CGRect right = rightViewRect(bounds);
    // Bounds of 300 by 36 without a right view give an end of 292, so the 19-point button lands at
    // x 273, y 8.5.
    const CGFloat end =
        right.size.width > 0 ? right.origin.x - textGap : bounds.size.width - padding;
    return CGRect::make(std::max<CGFloat>(end - side, 0), (bounds.size.height - side) / 2, side,
                        side);
}

CGRect UISearchTextField::textRect(CGRect bounds) {
    const CGRect left = leftViewRect(bounds);
    // A left view at x 8 and 16 wide starts the text at 30; without one the text starts at the
    // padding.
    const CGFloat start = left.size.width > 0 ? left.origin.x + left.size.width + textGap : padding;
    CGFloat end = bounds.size.width - padding;
    // The clear button already stands clear of the right view, so its rect alone limits the text:
    // a button at x 273 ends it at 267.
    if (showsClearButton())
        end = clearButtonRect(bounds).origin.x - textGap;
    else if (const CGRect right = rightViewRect(bounds); right.size.width > 0)
        end = right.origin.x - textGap;
    return CGRect::make(start, 0, std::max<CGFloat>(end - start, 0), bounds.size.height);
}

UISearchBar::UISearchBar()
    : searchTextField_(UISearchTextField::make()), cancelButton_(UIButton::make()) {
    // The platform's field: a light grey rounded fill until a tint replaces it.
    searchTextField_->setBackgroundColor(UIColor::white(0.46, 0.12));
    searchTextField_->layer().cornerRadius = 10;
    cancelButton_->setTitle("Cancel");
    cancelButton_->setHidden(true);
}

// Kept out of the constructor because shared_from_this() needs a shared pointer that already owns
// the bar.
void UISearchBar::adoptCancelButton() {
    addSubview(cancelButton_);
    // The bar owns the button and the button its handler, so a strong capture would form a cycle.
    std::weak_ptr<UISearchBar> weak = std::static_pointer_cast<UISearchBar>(shared_from_this());
    cancelButton_->addTarget(weak, "cancel", UIControlEvent::touchUpInside, [weak](UIControl&) {
        if (auto bar = weak.lock())
            bar->cancelButtonTapped();
    });
}

void UISearchBar::cancelButtonTapped() {
    // Keeps the bar alive to the end of the method, even if the delegate or the action drops the
    // last other reference.
    auto keep = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->searchBarCancelButtonClicked(*this);
    if (cancelAction_) {
        // Runs a copy, so that the action may replace or clear cancelAction_ while it is running.
        auto action = cancelAction_;
        action();
    }
}

void UISearchBar::setShowsCancelButton(bool shows, bool animated) {
    (void)animated;
    if (showsCancelButton_ == shows)
        return;
    showsCancelButton_ = shows;
    setNeedsLayout();
}

void UISearchBar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect bounds = this->bounds();
    const CGFloat height = std::max<CGFloat>(bounds.size.height - 2 * margin, 0);
    const CGFloat top = margin;
    cancelButton_->setHidden(!showsCancelButton_);
    CGFloat end = bounds.size.width - margin;
    if (showsCancelButton_) {
        // In a bar of 320 by 52, a title 50.2 wide rounds up to 51: the button starts at 261, the
        // field's end moves to 253 and the field is 245 by 36.
        const CGFloat width = std::ceil(cancelButton_->intrinsicContentSize().width);
        end = std::max<CGFloat>(end - width, margin);
        if (cancelButton_->translatesAutoresizingMaskIntoConstraints())
            cancelButton_->setFrame(CGRect::make(end, top, width, height));
        end -= margin;
    }
    // A field moved to another superview, or one placed by constraints, keeps the position it was
    // given there.
    if (searchTextField_->superview().get() == this &&
        searchTextField_->translatesAutoresizingMaskIntoConstraints())
        searchTextField_->setFrame(
            CGRect::make(margin, top, std::max<CGFloat>(end - margin, 0), height));
}
