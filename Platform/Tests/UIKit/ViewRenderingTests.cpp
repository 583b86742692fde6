/*
 * Draws small view trees and images into bitmaps and checks chosen pixels, measured text or whole
 * pixel arrays against what the geometry says they must be. The usual path is to build the views,
 * call render and read points with pixelAt; the last tests instead keep one renderer over a run of
 * changes and compare it with a fresh drawing after each. Some tests change state shared by the
 * process, namely the layout direction, the current clock and the log sink, and put it back when
 * they are done. Such state has to be set before the views are drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <thread>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/OSLog/CapturingOSLogSink.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphicsImageContext.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScreen.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UISearchBar.h"
#include "Platform/UIKit/UITabBar.h"
#include "Platform/UIKit/UITableView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/TestPictures.h"

#include "Platform/Tests/UIKit/ViewRenderingSupport.h"

namespace {

using namespace view_rendering;

TEST(ViewRendering, DrawsTheSameBytesOnEveryRunAndMatchesItsGolden) {
    auto root = controlsScreen();
    // The guard is declared after the root and is given a reference to it, so it is destroyed
    // first, while the view still exists.
    TestPictures::PictureOnFailure guard(*root, "controls");
    const auto first = TestPictures::picture(*root);
    // The second picture comes from a newly built screen, so the equality covers building the
    // views as well as drawing them.
    const auto second = TestPictures::picture(*controlsScreen());
    // Two empty results would compare equal, so this has to be ruled out first.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(TestPictures::matchesGolden(first, pictures / "controls.png", {8, 0.002}));
}

// A view put behind a bar's items (as the offline indicator in the tab bar) shows only where
// it leaves the bar; one in front covers the bar.
TEST(ViewRendering, ABarCoversTheSubviewsBehindIt) {
    auto root = UIView::make(CGRect::make(0, 0, 100, 100));
    auto bar = std::make_shared<UITabBar>(CGRect::make(0, 50, 100, 50));
    root->addSubview(bar);
    // In the bar's coordinates this view runs from -20 to 20, which is 30 to 70 in the root. The
    // bar begins at 50, so 30 to 50 sticks out above it and 50 to 70 lies within it.
    auto behind = UIView::make(CGRect::make(0, -20, 50, 40));
    behind->setBackgroundColor(UIColor::rgba(1, 0, 0));
    // The negative position puts the view behind the bar's own drawing, although it is a subview
    // of the bar.
    behind->layer().zPosition = -1;
    bar->addSubview(behind);
    auto front = UIView::make(CGRect::make(50, -20, 50, 40));
    front->setBackgroundColor(UIColor::rgba(0, 0, 1));
    bar->addSubview(front);

    const auto image = render(*root);
    EXPECT_EQ(pixelAt(*image, 25, 40), (UIImagePixel{255, 0, 0, 255}));  // above the bar
    // The colour of the bar itself is not what is tested, so this asks only that the red does not
    // show.
    EXPECT_NE(pixelAt(*image, 25, 60), (UIImagePixel{255, 0, 0, 255}));  // under the bar
    EXPECT_EQ(pixelAt(*image, 75, 60), (UIImagePixel{0, 0, 255, 255}));
}

TEST(ViewRendering, PaintsBackgroundsCornersAlphaClippingAndHiddenViews) {
    auto root = UIView::make(CGRect::make(0, 0, 100, 100));
    auto rounded = UIView::make(CGRect::make(0, 0, 50, 50));
    rounded->setBackgroundColor(UIColor::rgba(1, 0, 0));
    // The corner's arc has its centre at 20, 20. The point 1, 1 is about 26.9 points from there,
    // more than the radius of 20, so it must stay clear.
    rounded->layer().cornerRadius = 20;
    root->addSubview(rounded);
    auto half = UIView::make(CGRect::make(50, 0, 50, 50));
    half->setBackgroundColor(UIColor::rgba(0, 0, 1));
    // Nothing lies behind this view, so its alpha ends up in the picture: half of 255 is 127.5,
    // rounded to 128.
    half->setAlpha(0.5);
    root->addSubview(half);
    auto clip = UIView::make(CGRect::make(0, 50, 50, 50));
    clip->setClipsToBounds(true);
    // In the root this view starts at 25, 75 and would reach 125, 175, but its superview ends at
    // 50, 100. The point 40, 90 is therefore green and 60, 90 is cut off.
    auto overflow = UIView::make(CGRect::make(25, 25, 100, 100));
    overflow->setBackgroundColor(UIColor::rgba(0, 1, 0));
    clip->addSubview(overflow);
    root->addSubview(clip);
    // This view covers the point 60, 90 as well, so the one check of a clear pixel there fails if
    // either clipping or hiding stops working.
    auto hidden = UIView::make(CGRect::make(50, 50, 50, 50));
    hidden->setBackgroundColor(UIColor::blackColor());
    hidden->setHidden(true);
    root->addSubview(hidden);

    const auto image = render(*root);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (CGSize{100, 100}));
    EXPECT_EQ(pixelAt(*image, 25, 25), (UIImagePixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 1, 1).alpha, 0);  // outside the rounded corner
    EXPECT_EQ(pixelAt(*image, 75, 25).alpha, 128);
    EXPECT_EQ(pixelAt(*image, 40, 90), (UIImagePixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 60, 90).alpha, 0);  // clipped, and the hidden view not drawn
}

TEST(ViewRendering, AMaskShowsTheLayerOnlyWhereItsShapeIs) {
    // A ring: the view's background seen through a stroked oval.
    auto ring = UIView::make(CGRect::make(0, 0, 40, 40));
    ring->setBackgroundColor(UIColor::rgba(0, 0, 1));
    // The oval has a radius of 15 around 20, 20, and a stroke of 6 covers radii 12 to 18. The
    // point 20, 5 is at radius 15 and shows, while the centre and the corner do not. The mask's
    // black never appears: it decides where the blue background is seen.
    ring->layer().mask = CAShapeLayer{CGPath::oval(CGRect::make(5, 5, 30, 30)), std::nullopt,
                                      UIColor::blackColor(), 6};
    const auto image = render(*ring);
    EXPECT_EQ(pixelAt(*image, 20, 20).alpha, 0);                        // the hole
    EXPECT_EQ(pixelAt(*image, 1, 1).alpha, 0);                          // outside
    EXPECT_EQ(pixelAt(*image, 20, 5), (UIImagePixel{0, 0, 255, 255}));  // on the ring
}

TEST(ViewRendering, DecodesPNGAndJPEGAndTintsTemplates) {
    const auto jpeg = UIImage::contentsOfFile(
        (TestPictures::sourceRoot() / pictures / "two-colours.jpg").string());
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), (CGSize{16, 8}));
    // This reads the bitmap directly, so 2, 4 is a pixel and not a point.
    const auto left = jpeg->bitmap()->at(2, 4);
    // JPEG is lossy, so the colours are compared within 12 steps and not exactly.
    EXPECT_NEAR(left.red, 220, 12);
    EXPECT_NEAR(left.blue, 30, 12);

    // The square has 20 x 20 pixels, and the scale of 2 handed to the decoder turns them back into
    // 10 x 10 points.
    const auto png = UIImage::imageWithData(
        UIGraphicsImageRenderer::pngData(*square(10, UIColor::rgba(0, 0, 1))), 2);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), (CGSize{10, 10}));

    auto view = UIImageView::make();
    view->setFrame(CGRect::make(0, 0, 10, 10));
    // The tint replaces the blue but keeps the transparency: the middle turns green, and the
    // border, which takes in 0.5, 0.5, stays clear.
    view->setImage(png->withTintColor(UIColor::rgba(0, 1, 0)));
    const auto drawn = render(*view);
    EXPECT_EQ(pixelAt(*drawn, 5, 5), (UIImagePixel{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*drawn, 0.5, 0.5).alpha, 0);
}

// An image's pixels are encoded where its bytes are asked for, off the main thread too, as the
// program's screen serves a whole picture from its server's thread.
TEST(ViewRendering, AnImageIsEncodedAsPNGOnAnyThread) {
    const auto image = square(10, UIColor::rgba(0, 0, 1));
    std::vector<std::uint8_t> bytes;
    // The join ends the thread before the bytes are read here, so the vector needs no lock, and
    // the image outlives the thread that refers to it.
    std::thread([&] { bytes = UIGraphicsImageRenderer::pngData(*image); }).join();
    const auto decoded = UIImage::imageWithData(bytes, 2);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), (CGSize{10, 10}));
    // These are pixels: the clear border takes pixels 0 to 3 at scale 2, so 5, 5 already lies in
    // the blue.
    EXPECT_EQ(decoded->bitmap()->at(5, 5), (UIImagePixel{0, 0, 255, 255}));
}

// An image stretched far, as a one-pixel fill behind a button, covers the button up to its
// edges in its own colour and nothing around it.
TEST(ViewRendering, AStretchedImageFillsItsRectangleToTheEdgesAndNoFurther) {
    // One point at scale 3 is 3 x 3 pixels, stretched here over 100 x 40 points. If the stretching
    // blended the outermost pixels with clear ones, the button's edges would fade over a wide
    // band.
    auto context = UIGraphicsImageContext::begin({1, 1}, false, 3);
    context->fill(CGRect::make(0, 0, 1, 1), UIColor::rgba(1, 0, 0));
    auto root = UIView::make(CGRect::make(0, 0, 120, 60));
    root->setBackgroundColor(UIColor::whiteColor());
    auto button = UIButton::make(CGRect::make(10, 10, 100, 40));
    button->setBackgroundImage(context->image(), UIControlState::normal);
    root->addSubview(button);
    const auto picture = render(*root);
    const UIImagePixel red{255, 0, 0, 255}, white{255, 255, 255, 255};
    // The button runs from 10 to 110 and from 10 to 50, so these points lie 0.2 inside its edges,
    // with one corner and the middle. The comparison is exact, so even slight blending at an edge
    // fails.
    for (const auto& [x, y] : {std::pair<CGFloat, CGFloat>{10.2, 30},
                               {109.8, 30},
                               {60, 10.2},
                               {60, 49.8},
                               {10.2, 10.2},
                               {60, 30}})
        EXPECT_EQ(pixelAt(*picture, x, y), red) << x << ", " << y;
    // The same edges from outside: at scale 2, for instance, 9.5 is pixel 19, the last one before
    // the button, and 110.2 is pixel 220, the first one after it.
    for (const auto& [x, y] :
         {std::pair<CGFloat, CGFloat>{9.5, 30}, {110.2, 30}, {60, 9.5}, {60, 50.2}})
        EXPECT_EQ(pixelAt(*picture, x, y), white) << x << ", " << y;
}

// An image inside a label's text takes its bounds' width at the start of the line and is drawn
// there at the bounds' size, a template image in the text colour; the text follows it.
TEST(ViewRendering, ATextAttachmentTakesItsRoomInTheLineAndIsDrawnThere) {
    const auto font = UIFont::systemFont(17);
    // Measured alone in the same font, the text gives the width that must be added to the
    // attachment's 20 points.
    auto plain = UILabel::make();
    plain->setFont(font);
    plain->setText(" x");
    const CGFloat textWidth = plain->intrinsicContentSize().width;
    const UIColor blue = UIColor::rgba(0, 0, 1);
    for (const bool templated : {false, true}) {
        SCOPED_TRACE(templated ? "template" : "image");
        // Red from 2 to 18 points, in a 20-point square.
        auto image = square(20, UIColor::rgba(1, 0, 0));
        if (templated)
            image = image->withRenderingMode(UIImageRenderingMode::alwaysTemplate);
        // The bounds start at -4, which lowers the image below the baseline, so it takes room both
        // above and below the line the text stands on.
        NSAttributedString text =
            NSAttributedString::withAttachment({image, CGRect::make(0, -4, 20, 20)});
        text.append(NSAttributedString(" x"));
        auto label = UILabel::make();
        label->setFont(font);
        label->setTextColor(blue);
        label->setAttributedText(text);
        const CGSize size = label->intrinsicContentSize();
        EXPECT_NEAR(size.width, 20 + textWidth, 1);
        EXPECT_GE(size.height, 20);
        // The frame is exactly the size the label asked for, so an image or text that needed more
        // than was measured would be cut off.
        label->setFrame(CGRect::make(0, 0, size.width, size.height));
        const auto picture = render(*label);
        // The column through the image's middle: its filled rows, 16 points of them.
        const UIImagePixel wanted =
            templated ? UIImagePixel{0, 0, 255, 255} : UIImagePixel{255, 0, 0, 255};
        std::vector<CGFloat> rows;
        // Samples lie half a point apart, starting a quarter in, so they fall in the middle of the
        // pixel rows at scale 2. A filled height of 16 points gives 32 samples, whose first and
        // last are 15.5 apart, within the tolerance of 1.
        for (CGFloat y = 0.25; y < size.height; y += 0.5) {
            if (pixelAt(*picture, 10, y) == wanted)
                rows.push_back(y);
        }
        ASSERT_FALSE(rows.empty());
        EXPECT_NEAR(rows.back() - rows.front(), 16, 1);
        // The column at 1 point lies in the 2-point border, and 8 points below the first filled
        // row is the image's middle. A picture stretched over its border would show here.
        EXPECT_EQ(pixelAt(*picture, 1, rows.front() + 8).alpha, 0);  // the image's clear border
        // Nothing of the image beyond its room.
        EXPECT_FALSE(redBetween(*picture, 20, size.width));
    }
}

// A one-line label that fits its width only in a smaller font is drawn in the largest one that
// fits, never below its minimum scale; a text that fits, several lines, or no fitting keep the
// label's font, and the intrinsic size stays the text's at full size.
TEST(ViewRendering, ALabelThatFitsItsWidthDrawsItsTextInTheLargestFontThatFits) {
    const auto font = UIFont::systemFont(20);
    auto label = UILabel::make();
    label->setFont(font);
    label->setText("Qx assignments and notes");
    // This is the width at the full 20 points, from which the cases below take theirs.
    const CGFloat full = label->intrinsicContentSize().width;
    struct Case {
        const char* name;
        bool fits;
        int lines;
        CGFloat width;
        CGFloat minimumScale;
        CGFloat smallest, largest;  // the drawn size's bounds
    };
    // At half the width the font can be at most about 20 / 2 = 10 points, and the lower bound of 9
    // leaves room for the way the size is searched. At a quarter it would be 5, but the scale of
    // 0.75 stops it at 20 * 0.75 = 15.
    for (const auto& c : {
             Case{"wide enough", true, 1, full + 10, 0, 20, 20},
             Case{"half as wide", true, 1, full / 2, 0, 9, 10},
             Case{"floored", true, 1, full / 4, 0.75, 15, 15},
             Case{"not fitting", false, 1, full / 2, 0, 20, 20},
             Case{"two lines", true, 2, full / 2, 0, 20, 20},
         }) {
        SCOPED_TRACE(c.name);
        label->setAdjustsFontSizeToFitWidth(c.fits);
        label->setNumberOfLines(c.lines);
        label->setMinimumScaleFactor(c.minimumScale);
        const TextStyle style = label->drawnTextStyle(c.width);
        ASSERT_TRUE(style.font);
        EXPECT_GE(style.font->pointSize(), c.smallest);
        EXPECT_LE(style.font->pointSize(), c.largest);
        // Only here must the text really fit. In the floored case it is still about 0.75 of the
        // full width in a label of a quarter, and in the others the font is not reduced to fit.
        if (c.fits && c.lines == 1 && c.minimumScale == 0) {
            EXPECT_LE(TextLayout::measure(label->displayedText(), style).width, c.width);
        }
        // The full width was measured with one line, so the count is set back before comparing.
        // The loop also leaves the label with one line for the drawing below.
        label->setNumberOfLines(1);
        EXPECT_EQ(label->intrinsicContentSize().width, full);
    }
    // Drawn, the shrunk text's letters stand about half as tall as the truncated one's.
    const auto inkRows = [&](bool fits) {
        // Both calls use the same label, so the fitting and the minimum scale are set again each
        // time and nothing is carried over from the cases.
        label->setAdjustsFontSizeToFitWidth(fits);
        label->setMinimumScaleFactor(0);
        label->setTextColor(UIColor::rgba(1, 0, 0));
        label->setFrame(CGRect::make(0, 0, full / 2, 30));
        const auto picture = render(*label);
        const auto& bitmap = *picture->bitmap();
        std::size_t rows = 0;
        // A row counts once, however many of its pixels are inked. Red and alpha must both pass
        // half, which leaves out the faint pixels at the edges of letters.
        for (std::size_t y = 0; y < bitmap.height; ++y) {
            bool ink = false;
            for (std::size_t x = 0; x < bitmap.width && !ink; ++x)
                ink = bitmap.at(x, y).red > 128 && bitmap.at(x, y).alpha > 128;
            rows += ink;
        }
        return rows;
    };
    const auto truncated = inkRows(false);
    const auto shrunk = inkRows(true);
    EXPECT_GT(shrunk, 0u);
    // In whole numbers this says the shrunk rows are fewer than 70% of the others: with 20 rows at
    // full size, 13 would pass and 14 would not. Half is expected, and the rest allows for letters
    // ending within a pixel row.
    EXPECT_LT(shrunk * 10, truncated * 7);
}

// A label that keeps margins draws its text inside them, in the width they leave.
TEST(ViewRendering, ALabelDrawsItsTextInTheRectItsClassGivesIt) {
    struct MarginLabel final : UILabel {
        // The text gets the bounds less 30 points on the left: with a label of 120 that leaves 90,
        // from 30 to 120.
        CGRect textRect(CGRect bounds) const override {
            return CGRect::make(bounds.origin.x + 30, bounds.origin.y, bounds.size.width - 30,
                                bounds.size.height);
        }
    };
    for (const bool margins : {false, true}) {
        SCOPED_TRACE(margins ? "margins" : "plain");
        std::shared_ptr<UILabel> label =
            margins ? std::make_shared<MarginLabel>() : std::make_shared<UILabel>();
        label->setFrame(CGRect::make(0, 0, 120, 30));
        label->setBackgroundColor(UIColor::whiteColor());
        label->setTextColor(UIColor::blackColor());
        // The alignment is set outright, so the text starts at the left edge of its rectangle and
        // the first inked column shows where that edge is.
        label->setTextAlignment(NSTextAlignment::left);
        label->setText("WWWWWWWWWWWWWWWW");
        const auto image = render(*label);
        // A value of -1 means no ink yet. The outer loop stops as soon as a column is found, so
        // the result is the leftmost column with a dark pixel.
        CGFloat firstInk = -1;
        for (CGFloat x = 0; x < 120 && firstInk < 0; x += 1)
            for (CGFloat y = 0; y < 30; y += 1)
                if (pixelAt(*image, x, y).red < 128) {
                    firstInk = x;
                    break;
                }
        // Without this check a label that drew nothing would keep -1 and pass the test for less
        // than 5 below.
        ASSERT_GE(firstInk, 0) << "no text drawn";
        if (margins) {
            EXPECT_GE(firstInk, 30);
        } else {
            // The first letter may begin slightly inside the edge, so a few points are allowed.
            EXPECT_LT(firstInk, 5);
        }
    }
}

// An image made to flip for right-to-left layouts is drawn mirrored in one, wherever it shows: in
// an image view, on a button and as a navigation bar's item; others are drawn as they are.
TEST(ViewRendering, AnImageThatFlipsForRightToLeftIsMirroredInARightToLeftLayout) {
    // Black on its left half only, as an arrow has its tip on one side.
    const auto halfImage = [] {
        auto context = UIGraphicsImageContext::begin({24, 24}, false, 2);
        context->fill(CGRect::make(0, 0, 12, 24), UIColor::blackColor());
        return context->image();
    };
    // Where each host draws its image: a view to render and the image's rectangle in it.
    struct Drawn {
        // The view is held by a shared pointer, so it is still there after the function that built
        // it has returned.
        std::shared_ptr<UIView> view;
        CGRect rect;
    };
    const auto imageView = [](std::shared_ptr<UIImage> image) {
        auto view = UIImageView::make();
        view->setFrame(CGRect::make(0, 0, 24, 24));
        view->setImage(std::move(image));
        return Drawn{view, CGRect::make(0, 0, 24, 24)};
    };
    const auto button = [](std::shared_ptr<UIImage> image) {
        auto view = UIButton::make(CGRect::make(0, 0, 24, 24));
        view->setImage(std::move(image), UIControlState::normal);
        return Drawn{view, CGRect::make(0, 0, 24, 24)};
    };
    const auto barItem = [](std::shared_ptr<UIImage> image) {
        auto bar = std::make_shared<UINavigationBar>(CGRect::make(0, 0, 390, 44));
        // The clear background lets the alpha checks below see the image alone.
        bar->setBackgroundColor(UIColor::clearColor());
        auto item = std::make_shared<UINavigationItem>();
        item->setHidesBackButton(true);
        auto back = UIBarButtonItem::make();
        back->setImage(std::move(image));
        item->setLeftBarButtonItems({back});
        bar->setItems({item});
        // The bar decides where the item goes, so its frame is asked for after the items are set.
        // The 24-point image stands in the middle of the 44-point bar, hence the top of (44 - 24)
        // / 2 = 10.
        const CGRect frame = bar->buttons().at(0).frame;
        return Drawn{bar, CGRect::make(frame.origin.x, 10, frame.size.width, 24)};
    };
    struct Case {
        const char* name;
        bool flips;
        UIUserInterfaceLayoutDirection direction;
        bool inkOnTheRight;
    };
    const auto rtl = UIUserInterfaceLayoutDirection::rightToLeft;
    const auto ltr = UIUserInterfaceLayoutDirection::leftToRight;
    // The first two cases each leave out one of the two conditions, the flag on the image or the
    // direction of the layout. The ink may change sides only when both hold.
    const Case cases[] = {
        {"a plain image, right to left", false, rtl, false},
        {"a flipping image, left to right", true, ltr, false},
        {"a flipping image, right to left", true, rtl, true},
    };
    const std::pair<const char*, std::function<Drawn(std::shared_ptr<UIImage>)>> hosts[] = {
        {"an image view", imageView}, {"a button", button}, {"a bar item", barItem}};
    for (const auto& c : cases) {
        for (const auto& [host, make] : hosts) {
            SCOPED_TRACE(std::string(c.name) + " in " + host);
            // The direction is set before the host is made and stays until it is drawn, so both
            // its layout and its drawing see it.
            UIApplication::shared()->setUserInterfaceLayoutDirection(c.direction);
            auto image = halfImage();
            const auto drawn =
                make(c.flips ? image->imageFlippedForRightToLeftLayoutDirection() : image);
            const auto picture = render(*drawn.view);
            // The picture is finished by now, so the shared direction can go back before the
            // checks, and neither the next round nor another test inherits it.
            UIApplication::shared()->setUserInterfaceLayoutDirection(ltr);
            const CGRect r = drawn.rect;
            const CGFloat y = r.origin.y + r.size.height / 2;
            // A quarter and three quarters across are the middles of the two halves: in a 24-point
            // image that is 6 and 18, with the ink from 0 to 12 when it is not mirrored.
            const bool left = pixelAt(*picture, r.origin.x + r.size.width / 4, y).alpha > 200;
            const bool right = pixelAt(*picture, r.origin.x + r.size.width * 3 / 4, y).alpha > 200;
            EXPECT_EQ(left, !c.inkOnTheRight);
            EXPECT_EQ(right, c.inkOnTheRight);
        }
    }
    EXPECT_FALSE(halfImage()->flipsForRightToLeftLayoutDirection());
    const auto flipped = halfImage()->imageFlippedForRightToLeftLayoutDirection();
    // Changing the rendering mode must keep the flag, or a flipping icon used as a template would
    // no longer be mirrored.
    EXPECT_TRUE(flipped->withRenderingMode(UIImageRenderingMode::alwaysTemplate)
                    ->flipsForRightToLeftLayoutDirection());
}

TEST(ViewRendering, BadInputIsLoggedAndTheRestStillDraws) {
    // The sink is installed before the first bad input, so that the message about the file is
    // caught too.
    auto sink = CapturingOSLogSink::install();
    TemporaryDirectory folder;
    const auto notAnImage = folder.path() / "picture.png";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before it is read.
    std::ofstream(notAnImage) << "<html>not a picture</html>";
    EXPECT_EQ(UIImage::contentsOfFile(notAnImage.string()), nullptr);

    auto root = UIView::make(CGRect::make(0, 0, 40, 40));
    auto broken = UIView::make(CGRect::make(0, 0, 20, 20));
    // A colour that is not a number must leave its view undrawn. The root has no background, so
    // the point 10, 10 then stays clear.
    broken->setBackgroundColor(UIColor::rgba(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    root->addSubview(broken);
    auto fine = UIView::make(CGRect::make(20, 20, 20, 20));
    // This view is added after the broken one, so its black pixel shows that drawing went on past
    // the bad colour.
    fine->setBackgroundColor(UIColor::blackColor());
    root->addSubview(fine);
    auto text = UILabel::make();
    text->setFrame(CGRect::make(0, 20, 20, 20));
    text->setText("Hi");
    text->setFont(std::make_shared<UIFont>("NoSuchFace-Regular", 12, UIFontWeight::regular, false));
    root->addSubview(text);
    const auto image = render(*root);
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, 30, 30), (UIImagePixel{0, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 10, 10).alpha, 0);

    // The messages are fetched after the drawing, so those about the colour and the font are among
    // them.
    const auto messages = sink->messages(OSLogEntry::Source::osLog);
    const auto logged = [&](const std::string& part) {
        return std::any_of(messages.begin(), messages.end(), [&](const std::string& message) {
            return message.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(logged("picture.png is not a PNG, JPEG or HEIC image"));
    EXPECT_TRUE(
        logged("background colour of a UIView is a colour with a component that is not a "
               "number"));
    EXPECT_TRUE(logged("The font NoSuchFace-Regular has no face here"));
    sink->uninstall();
}

// A window's picture drawn again only where views changed equals the picture drawn whole, after
// each of a run of changes, and the part drawn again is small for a small change; opaque, or
// clear where no view covers it, as a window laid over another.
void expectPicturesInPartEqualPicturesDrawnWhole(bool opaque) {
    // With a virtual clock an animation moves only when a step advances it, so the partial and the
    // whole drawing of a step see the same moment.
    auto clock = std::make_shared<VirtualClock>();
    Clock::setCurrent(clock);
    auto window = UIWindow::make(CGRect::make(0, 0, 200, 380));
    auto screen = controlsScreen();
    window->addSubview(screen);
    auto& subviews = screen->subviews();
    // The pointers are copied now because later steps remove the icon and add a badge, after which
    // the indices would name other views. They follow the order in which controlsScreen adds its
    // subviews.
    const auto card = subviews[0], button = subviews[1], icon = subviews[2];
    const auto field = std::dynamic_pointer_cast<UITextField>(subviews[3]);
    const auto tilted = subviews[5], faded = subviews[6];
    const auto title = std::dynamic_pointer_cast<UILabel>(card->subviews()[0]);
    // The list fills the window below the screen, from 260 to 380. Its 120 points show three rows
    // of 40 out of a content of 400.
    auto list = std::make_shared<UIScrollView>(CGRect::make(0, 260, 200, 120));
    list->setClipsToBounds(true);
    list->setContentSize({200, 400});
    for (int row = 0; row < 10; ++row) {
        auto label = UILabel::make();
        label->setFrame(CGRect::make(10, 40.0 * row, 180, 36));
        label->setText("Row " + std::to_string(row));
        label->setBackgroundColor(row % 2 ? UIColor::white(0.9) : UIColor::whiteColor());
        list->addSubview(label);
    }
    window->addSubview(list);
    // Beyond its superview's bounds, which do not clip it: it moves with the card.
    auto flag = UIView::make(CGRect::make(150, -10, 20, 8));
    flag->setBackgroundColor(UIColor::rgba(0.2, 0.7, 0.2));
    card->addSubview(flag);
    auto spinning = UIView::make(CGRect::make(160, 10, 30, 10));
    spinning->setBackgroundColor(UIColor::rgba(0.9, 0.6, 0.1));
    window->addSubview(spinning);

    // The steps run in order and build on each other: the card is hidden where the earlier step
    // moved it, and the animation ends only because it was started. Reordering them changes what
    // each one tests.
    const struct {
        const char* what;
        std::function<void()> change;
        bool small;  // drawn again in less than a third of the window
    } changes[] = {
        {"nothing yet", [] {}, false},
        {"a text change", [&] { title->setText("Another title"); }, true},
        {"typing in a field", [&] { field->setText("someone@example.com"); }, true},
        {"a frame move", [&] { button->setFrame(CGRect::make(30, 84, 120, 36)); }, true},
        {"a view removed", [&] { icon->removeFromSuperview(); }, true},
        {"a superview moved", [&] { card->setFrame(CGRect::make(10, 40, 180, 60)); }, true},
        {"hidden", [&] { card->setHidden(true); }, true},
        {"shown again", [&] { card->setHidden(false); }, true},
        {"alpha", [&] { faded->setAlpha(1); }, true},
        {"turned", [&] { tilted->setTransform(CGAffineTransform::rotation(0.3)); }, true},
        {"a view added",
         [&] {
             // The badge joins the screen after all its other subviews, so it lies on top, and its
             // radius of 10 makes the 20-point square a circle.
             auto badge = UIView::make(CGRect::make(150, 60, 20, 20));
             badge->setBackgroundColor(UIColor::rgba(1, 0, 0));
             badge->layer().cornerRadius = 10;
             screen->addSubview(badge);
         },
         true},
        {"a part said changed",
         [&] {
             // The colour is written straight into the layer, and the next call names the field's
             // bounds as the part to draw again.
             field->layer().borderColor = UIColor::rgba(0, 0, 1);
             field->setNeedsDisplayInRect(field->bounds());
         },
         true},
        {"a scroll",
         [&] {
             // The whole list changes, 200 x 120 = 24000 square points of the window's 76000.
             // Three times that is 72000, so it still counts as small, but only just; a taller
             // list would not.
             list->setContentOffset({0, 70});
         },
         true},
        {"an animation starts",
         [&] {
             // The animation makes one full turn in a second. The next two steps bring it to 300
             // ms, part of the way round, and then to 1300 ms, past its end, where the view must
             // stand as it did before.
             CABasicAnimation spin;
             spin.fromScalar = 0;
             spin.toScalar = 2 * std::numbers::pi;
             spin.duration = 1;
             spinning->layer().addAnimation(spin, "transform.rotation.z");
         },
         false},  // no turn yet
        {"an animation step", [&] { clock->advance(std::chrono::milliseconds(300)); }, true},
        {"an animation ends", [&] { clock->advance(std::chrono::seconds(1)); }, true},
    };
    // This name hides the path of the same name from view_rendering. Both renderers get the same 0
    // and the same opacity, as their pictures could not otherwise be compared byte for byte.
    UIWindowPictureRenderer pictures(0, opaque);
    // The first drawing gives the later ones a picture to start from and also tells the scale.
    const CGFloat scale = pictures.draw(*window).image->scale();
    // The window's area in pixels: at scale 2 it is 400 * 760 = 304000, so a small step must
    // redraw fewer than about 101333.
    const std::size_t whole = std::size_t(200 * scale) * std::size_t(380 * scale);
    for (const auto& step : changes) {
        step.change();
        const auto drawn = pictures.draw(*window);
        const auto full =
            UIGraphicsImageRenderer(window->bounds().size, {0, opaque}).image(*window);
        ASSERT_TRUE(drawn.image && full) << step.what;
        // Comparing inside EXPECT_TRUE keeps a failure from printing both pixel arrays, and the
        // name of the step says where it happened.
        EXPECT_TRUE(drawn.image->bitmap()->pixels == full->bitmap()->pixels) << step.what;
        if (step.small) {
            // The step must have redrawn something, and the rectangle is read on the next line, so
            // a missing one ends the check here.
            ASSERT_TRUE(drawn.redrawn) << step.what;
            EXPECT_LT(drawn.redrawn->width * drawn.redrawn->height * 3, whole) << step.what;
        }
    }
    // Nothing changed since: nothing is drawn.
    EXPECT_FALSE(pictures.draw(*window).redrawn);
    // Takes the virtual clock away again, so that later tests do not run on a clock that nobody
    // advances.
    Clock::setCurrent(nullptr);
}

TEST(ViewRendering, APictureDrawnInPartEqualsOneDrawnWhole) {
    expectPicturesInPartEqualPicturesDrawnWhole(true);
}

// Where no view covers the window, nothing paints over the old pixels. The changed part has to be
// cleared before it is drawn again, or a moved or removed view would leave traces that the opaque
// case can hide.
TEST(ViewRendering, AClearPictureDrawnInPartEqualsOneDrawnWhole) {
    expectPicturesInPartEqualPicturesDrawnWhole(false);
}

}  // namespace
