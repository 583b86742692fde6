/*
 * Builds views, draws them and reads pixels back, so that tests can state positions in points
 * whatever the scale of the picture. A test usually takes a view through render and then asks
 * pixelAt for a colour, or redBetween for a range of columns. The screen of controls is built anew
 * on each call from fixed numbers, with square supplying its icons, so two calls can be compared
 * with each other. The order of its subviews matters, because a test picks them out by index.
 */
#pragma once
// What the drawing tests of the views share: a view drawn into a picture, a pixel of it, a square
// picture of one colour and a screen of every control.

#include <filesystem>
#include <memory>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIView.h"

namespace view_rendering {

// This path is relative. A test that opens a picture itself puts TestPictures::sourceRoot() in
// front of it.
inline const std::filesystem::path pictures = "Platform/Tests/UIKit/Pictures";

// The conversion cuts off the fraction: at scale 2, 0.25 points is pixel 0 and 0.75 is pixel 1.
// Coordinates must not be negative, since converting a negative number of a pixel or more to
// size_t is undefined.
inline UIImagePixel pixelAt(const UIImage& image, CGFloat x, CGFloat y) {
    return image.bitmap()->at(std::size_t(x * image.scale()), std::size_t(y * image.scale()));
}

// The picture has the size of the view's bounds, so what a subview draws beyond them is not in it.
inline std::shared_ptr<UIImage> render(UIView& view) {
    return UIGraphicsImageRenderer(view.bounds().size).image(view);
}

// An image of one colour with a transparent border, made the way the client makes icons.
inline std::shared_ptr<UIImage> square(CGFloat size, const UIColor& color) {
    // At scale 2 a square of 10 points has 20 x 20 pixels, of which the clear border takes 4 on
    // each side.
    auto context = UIGraphicsImageContext::begin({size, size}, false, 2);
    // The colour runs from 2 to size - 2, so the size must be more than 4 for anything to be
    // filled.
    context->fill(CGRect::make(2, 2, size - 4, size - 4), color);
    return context->image();
}

// A small screen of the kinds of view the renderer knows, drawn the same way on every run.
inline std::shared_ptr<UIView> controlsScreen() {
    // Tests find these subviews by index: card 0, button 1, icon 2, field 3, spinner 4, tilted 5,
    // faded 6, ring 7 and bar 8. A new view belongs at the end, or those indices have to change
    // with it.
    auto root = UIView::make(CGRect::make(0, 0, 200, 260));
    root->setBackgroundColor(UIColor::white(0.95));

    auto card = UIView::make(CGRect::make(10, 10, 180, 60));
    card->setBackgroundColor(UIColor::whiteColor());
    card->layer().cornerRadius = 12;
    card->layer().borderWidth = 1;
    card->layer().borderColor = UIColor::rgba(0.2, 0.4, 0.8);
    card->layer().shadowOpacity = 0.3f;
    card->layer().shadowOffset = {0, 2};
    card->layer().shadowRadius = 4;
    root->addSubview(card);
    auto title = UILabel::make();
    title->setFrame(CGRect::make(12, 8, 150, 22));
    title->setText("Card title");
    title->setFont(UIFont::systemFont(16, UIFontWeight::semibold));
    card->addSubview(title);
    auto detail = UILabel::make();
    detail->setFrame(CGRect::make(12, 32, 150, 20));
    detail->setText("A detail line that is too long to fit");
    detail->setTextColor(UIColor::grayColor());
    detail->setFont(UIFont::systemFont(13));
    card->addSubview(detail);

    auto button = UIButton::make(CGRect::make(10, 80, 120, 36));
    button->setTitle("Continue");
    button->setTitleColor(UIColor::whiteColor());
    button->setBackgroundColor(UIColor::rgba(0.1, 0.5, 0.3));
    button->setCornerRadius(18);
    root->addSubview(button);

    auto icon = UIImageView::make();
    icon->setFrame(CGRect::make(140, 80, 36, 36));
    // As a template the image gives only its shape, and the black is replaced by the tint colour
    // set below. Fitted into 36 points, the 18-point picture is drawn at twice its size.
    icon->setImage(
        square(18, UIColor::blackColor())->withRenderingMode(UIImageRenderingMode::alwaysTemplate));
    icon->setTintColor(UIColor::rgba(0.9, 0.3, 0.1));
    icon->setContentMode(UIViewContentMode::scaleAspectFit);
    root->addSubview(icon);

    auto field = UITextField::make();
    field->setFrame(CGRect::make(10, 126, 180, 30));
    field->setPlaceholder("Email");
    field->layer().borderWidth = 1;
    field->layer().borderColor = UIColor::white(0.8);
    root->addSubview(field);

    auto spinner = UIActivityIndicatorView::make();
    spinner->setFrame(CGRect::make(170, 130, 20, 20));
    spinner->startAnimating();
    root->addSubview(spinner);

    auto tilted = UIView::make(CGRect::make(20, 170, 30, 30));
    tilted->setBackgroundColor(UIColor::rgba(0.6, 0.2, 0.7));
    // An eighth of pi is 22.5 degrees, so the edges run across the pixel grid and the drawing has
    // to blend them.
    const double angle = std::numbers::pi / 8;
    tilted->setTransform(
        {std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), 0, 0});
    root->addSubview(tilted);

    auto faded = UIView::make(CGRect::make(70, 170, 30, 30));
    faded->setBackgroundColor(UIColor::blackColor());
    faded->setAlpha(0.5);
    root->addSubview(faded);

    auto ring = UIView::make(CGRect::make(120, 165, 40, 40));
    // Without a fill only the stroke is drawn. It is centred on an oval from 4 to 36 and 4 points
    // wide, so it reaches from 2 to 38 and stays inside the 40-point view.
    ring->layer().shapeSublayers.push_back({CGPath::oval(CGRect::make(4, 4, 32, 32)), std::nullopt,
                                            UIColor::rgba(0.1, 0.6, 0.9), 4, true, 0, 0.7,
                                            -std::numbers::pi / 2});
    root->addSubview(ring);

    // The bar ends at 211 + 49 = 260, the bottom edge of the root.
    auto bar = std::make_shared<UITabBar>(CGRect::make(0, 211, 200, 49));
    bar->setItems({std::make_shared<UITabBarItem>("Home", square(25, UIColor::blackColor())),
                   std::make_shared<UITabBarItem>("Work", square(25, UIColor::blackColor()))});
    bar->setSelectedItemIndex(1);
    root->addSubview(bar);
    return root;
}

// Whether some pixel of the picture's columns from `left` to `right` (points) is pure red.
inline bool redBetween(const UIImage& picture, CGFloat left, CGFloat right) {
    // The right edge is exclusive and held to the bitmap's width: at scale 2, 20 to 30 points
    // means columns 40 to 59. The match is exact, so a red pixel blended with its surroundings
    // does not count.
    const auto& bitmap = *picture.bitmap();
    for (std::size_t y = 0; y < bitmap.height; ++y)
        for (auto x = std::size_t(left * picture.scale());
             x < std::min(bitmap.width, std::size_t(right * picture.scale())); ++x)
            if (bitmap.at(x, y) == UIImagePixel{255, 0, 0, 255})
                return true;
    return false;
}

}  // namespace view_rendering
