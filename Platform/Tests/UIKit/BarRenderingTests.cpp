#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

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

// The bars drawn: navigation bars with their items and back chevron, search bars and fields.
namespace {

using namespace view_rendering;

TEST(ViewRendering, ANavigationBarDrawsTheTopItemsLeadingAndTrailingButtons) {
    // Drawn black, as icons are; the bar shows it in its tint.
    const auto blackSquare = [] {
        auto context = UIGraphicsImageContext::begin({24, 24}, false, 2);
        context->fill(CGRect::make(0, 0, 24, 24), UIColor::blackColor());
        return context->image();
    };
    struct Case {
        const char* name;
        bool leading;
        bool trailing;
    };
    const Case cases[] = {
        {"a back action in place of the back button", true, false},
        {"an action at the end", false, true},
        {"both", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = std::make_shared<UINavigationBar>(CGRect::make(0, 0, 390, 44));
        bar->setTintColor(UIColor::rgba(1, 0, 0));
        auto root = std::make_shared<UINavigationItem>();
        root->setTitle("Home");
        auto top = std::make_shared<UINavigationItem>();
        top->setHidesBackButton(true);
        auto item = [&] {
            auto made = UIBarButtonItem::make();
            made->setImage(blackSquare());
            return std::vector{made};
        };
        if (c.leading)
            top->setLeftBarButtonItems(item());
        if (c.trailing)
            top->setRightBarButtonItems(item());
        bar->setItems({root, top});
        const auto picture = render(*bar);
        EXPECT_EQ(redBetween(*picture, 0, 40), c.leading);
        EXPECT_EQ(redBetween(*picture, 350, 390), c.trailing);
    }
}

// The back button's chevron points the way back: left at the bar's leading end, mirrored to the
// right at its trailing end in a right-to-left layout.
TEST(ViewRendering, TheBackChevronPointsTowardsTheScreenItReturnsTo) {
    struct Case {
        UIUserInterfaceLayoutDirection direction;
        bool atTheRight;
    };
    const Case cases[] = {{UIUserInterfaceLayoutDirection::leftToRight, false},
                          {UIUserInterfaceLayoutDirection::rightToLeft, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.atTheRight ? "right to left" : "left to right");
        UIApplication::shared()->setUserInterfaceLayoutDirection(c.direction);
        auto bar = std::make_shared<UINavigationBar>(CGRect::make(0, 0, 390, 44));
        bar->setBackgroundColor(UIColor::clearColor());
        bar->setTintColor(UIColor::rgba(1, 0, 0));
        auto root = std::make_shared<UINavigationItem>();
        root->setTitle("");  // the chevron alone
        bar->setItems({root, std::make_shared<UINavigationItem>()});
        const auto picture = render(*bar);
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);

        // The ink's first and last columns, and how far apart their inked rows lie: the tip is a
        // single point, the other end is the two arms.
        const auto& bitmap = *picture->bitmap();
        const std::size_t rows = std::size_t(42 * picture->scale());
        const auto inked = [&](std::size_t x, std::size_t y) {
            const auto pixel = bitmap.at(x, y);
            return pixel.alpha > 100 && pixel.red > pixel.green;
        };
        const auto spread = [&](std::size_t x) {
            std::size_t top = rows, bottom = 0;
            for (std::size_t y = 0; y < rows; ++y)
                if (inked(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            return top > bottom ? std::size_t(0) : bottom - top;
        };
        std::optional<std::size_t> first, last;
        for (std::size_t x = 0; x < bitmap.width; ++x)
            for (std::size_t y = 0; y < rows; ++y)
                if (inked(x, y)) {
                    first = first.value_or(x);
                    last = x;
                    break;
                }
        ASSERT_TRUE(first && last);
        const auto middle = std::size_t(195 * picture->scale());
        EXPECT_EQ(*first > middle, c.atTheRight) << "where the back button sits";
        EXPECT_EQ(spread(*first) > spread(*last), c.atTheRight) << "where the tip points";
    }
}

// A navigation bar right under the status bar reaches up under it, so the strip above a pushed
// or presented screen takes the bar's colour; a bar away from the top does not.
TEST(ViewRendering, ANavigationBarAttachedToTheTopFillsTheStripAboveIt) {
    struct Case {
        const char* name;
        CGFloat statusBar;
        UIImagePixel strip;
    };
    const UIImagePixel red{255, 0, 0, 255}, white{255, 255, 255, 255};
    const Case cases[] = {{"under the status bar", 47, red}, {"without one", 0, white}};
    const auto screenInsets = UIScreen::safeAreaInsets();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UIScreen::setSafeAreaInsets({c.statusBar, 0, 0, 0});
        auto window = UIWindow::make(CGRect::make(0, 0, 200, 300));
        auto screen = UIViewController::make();
        screen->view()->setBackgroundColor(UIColor::whiteColor());
        auto navigation = UINavigationController::make(screen);
        navigation->navigationBar()->setBarTintColor(UIColor::rgba(1, 0, 0));
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        EXPECT_EQ(navigation->navigationBar()->barPosition(),
                  c.statusBar > 0 ? UIBarPosition::topAttached : UIBarPosition::top);
        const auto picture = render(*window);
        const CGFloat barTop = c.statusBar;
        if (c.statusBar > 0) {
            EXPECT_EQ(pixelAt(*picture, 100, 2), c.strip);
        }
        EXPECT_EQ(pixelAt(*picture, 100, barTop + 20), red) << "the bar itself";
        EXPECT_EQ(pixelAt(*picture, 100, barTop + 100), white) << "the screen below it";
    }
    UIScreen::setSafeAreaInsets(screenInsets);
}

// A search bar given a background image shows the image in place of its tinted bar, and an empty
// image leaves the bar clear; without one the tint fills it.
TEST(ViewRendering, ASearchBarsBackgroundImageTakesThePlaceOfItsTint) {
    struct Case {
        const char* name;
        std::shared_ptr<UIImage> image;
        UIImagePixel drawn;
    };
    const Case cases[] = {
        {"no image", nullptr, {255, 0, 0, 255}},
        {"an empty image", UIImage::make(), {}},
        {"a blue image", square(8, UIColor::rgba(0, 0, 1)), {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = UISearchBar::make();
        bar->setFrame(CGRect::make(0, 0, 100, 52));
        bar->searchTextField()->setHidden(true);
        bar->setBarTintColor(UIColor::rgba(1, 0, 0));
        bar->setBackgroundImage(c.image);
        EXPECT_EQ(pixelAt(*render(*bar), 50, 26), c.drawn);
    }
}

// A search field draws its magnifier a padding in from its left end and its text (or placeholder)
// a gap after it, never at the rounded border; while it is edited with text, a clear button shown
// while editing sits at its right end and the text stops short of it.
TEST(ViewRendering, ASearchFieldsTextStartsAfterItsMagnifierAndStopsBeforeItsClearButton) {
    struct Case {
        const char* name;
        std::string text;
        bool editing;
    };
    const Case cases[] = {
        {"the placeholder", "", false},
        {"typed text while editing", "qx typed words long enough to reach the field's far end",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = UIWindow::make(CGRect::make(0, 0, 300, 100));
        window->makeKeyAndVisible();
        auto bar = UISearchBar::make();
        bar->setFrame(CGRect::make(0, 0, 300, UISearchBar::barHeight));
        window->addSubview(bar);
        bar->setPlaceholder("Search qx records");
        const auto& field = bar->searchTextField();
        field->setText(c.text);
        field->setTextColor(UIColor::blackColor());
        field->setClearButtonMode(UITextFieldViewMode::whileEditing);
        if (c.editing) {
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        window->layoutIfNeeded();
        EXPECT_EQ(field->leftView()->superview(), field);
        EXPECT_EQ(field->showsClearButton(), c.editing);
        const auto picture = render(*bar);
        const CGRect frame = field->frame();

        // Columns (in points from the field's left end) with ink in the field's middle rows: the
        // field's own fill is far lighter.
        const auto& bitmap = *picture->bitmap();
        const auto scale = picture->scale();
        std::vector<bool> inked(std::size_t(frame.size.width), false);
        for (std::size_t column = 0; column < inked.size(); ++column)
            for (CGFloat y = frame.origin.y + 6; y < frame.origin.y + frame.size.height - 6;
                 y += 1 / scale) {
                const auto pixel =
                    bitmap.at(std::size_t((frame.origin.x + CGFloat(column)) * scale),
                              std::size_t(y * scale));
                if (pixel.alpha > 60)
                    inked[column] = true;
            }
        const auto inkBetween = [&](CGFloat from, CGFloat to) {
            for (auto column = std::size_t(from); column < std::size_t(to); ++column)
                if (inked[column])
                    return true;
            return false;
        };
        EXPECT_FALSE(inkBetween(0, UISearchTextField::padding)) << "the border stays clear";
        EXPECT_TRUE(inkBetween(UISearchTextField::padding,
                               UISearchTextField::padding + UISearchTextField::magnifierSide))
            << "the magnifier";
        const CGRect text = field->textRect(field->bounds());
        EXPECT_GE(text.origin.x, UISearchTextField::padding + UISearchTextField::magnifierSide + 4);
        EXPECT_FALSE(inkBetween(UISearchTextField::padding + UISearchTextField::magnifierSide,
                                text.origin.x))
            << "the gap before the text";
        EXPECT_TRUE(inkBetween(text.origin.x, text.origin.x + 40)) << "the text";
        const CGFloat end = text.origin.x + text.size.width;
        if (c.editing) {
            const CGRect clear = field->clearButtonRect(field->bounds());
            EXPECT_GE(clear.origin.x, end + 4);
            EXPECT_FALSE(inkBetween(end + 1, clear.origin.x)) << "the gap before the button";
            EXPECT_TRUE(inkBetween(clear.origin.x, clear.origin.x + clear.size.width))
                << "the clear button";
            EXPECT_LE(clear.origin.x + clear.size.width, frame.size.width - 4);
        }
        EXPECT_FALSE(inkBetween(frame.size.width - 4, frame.size.width)) << "the far border";
        field->resignFirstResponder();
    }
}

}  // namespace
