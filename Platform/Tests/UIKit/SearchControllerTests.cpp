// An active search in a navigation bar always has a way out: its bar's Cancel button, which a
// finger taps where it is drawn, ends the search and brings back the title and buttons it hid;
// the content below never lies under the bar, whatever the bar's height.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/NSLayoutConstraint.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UISearchController.h"
#include "Platform/UIKit/UITouch.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

// Keeps a list rather than a flag, so comparing it with a one-entry vector also catches a callback
// that arrives twice.
struct Listener : UISearchBarDelegate {
    void searchBarCancelButtonClicked(UISearchBar&) override { heard.push_back("cancel"); }
    std::vector<std::string> heard;
};

// Members are initialised in the order they are declared, before the constructor body runs. The
// navigation controller takes root as its argument, so root has to stay declared above it.
class SearchWayOut : public ::testing::Test {
  protected:
    SearchWayOut() {
        root->navigationItem()->setTitle("Customers");
        root->navigationItem()->setLeftBarButtonItems({UIBarButtonItem::make("Close")});
        root->navigationItem()->setSearchController(search);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        // The content follows the safe area, as a list's table does.
        const auto& view = root->view();
        content->setTranslatesAutoresizingMaskIntoConstraints(false);
        view->addSubview(content);
        NSLayoutConstraint::activate({
            content->topAnchor().constraintEqualTo(view->safeAreaLayoutGuide().topAnchor()),
            content->leadingAnchor().constraintEqualTo(view->leadingAnchor()),
            content->trailingAnchor().constraintEqualTo(view->trailingAnchor()),
            content->bottomAnchor().constraintEqualTo(view->bottomAnchor()),
        });
        // Frames are read straight after construction, so one layout pass has to run here first.
        window->layoutIfNeeded();
    }

    // Sends a began and an ended touch through the window at the view's centre instead of calling
    // the view itself. A button that is covered, or drawn elsewhere than expected, would therefore
    // miss the tap.
    void tap(const UIView& view) {
        const CGRect frame = view.convertRect(view.bounds(), nullptr);
        auto touch = std::make_shared<UITouch>();
        for (auto phase : {UITouchPhase::began, UITouchPhase::ended}) {
            touch->setPhase(phase);
            // The frame is already in window coordinates. An origin of (300, 100) with a size of
            // 80 by 40 gives a touch at (340, 120).
            touch->setLocationInWindow(
                {frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
            window->sendEvent(UIEvent{{touch}});
        }
    }

    // The bar's bottom in the window, and the content's top.
    CGFloat barBottom() const {
        const CGRect bar = navigation->navigationBar()->frame();
        return bar.origin.y + bar.size.height;
    }
    CGFloat contentTop() const { return content->convertRect(content->bounds(), nullptr).origin.y; }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<UINavigationController> navigation = UINavigationController::make(root);
    std::shared_ptr<UISearchController> search = UISearchController::make();
    std::shared_ptr<UIView> content = UIView::make();
};

TEST_F(SearchWayOut, TheActiveSearchShowsCancelWhichEndsItAndBringsTheBarBack) {
    const auto& bar = search->searchBar();
    const auto& field = bar->searchTextField();
    const auto& cancel = bar->cancelButton();
    // Measured while the search is idle. The same number later shows that the field shrank for the
    // button and then got its whole width back.
    const CGFloat fullField = field->frame().size.width;
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_EQ(contentTop(), barBottom());

    // Focus and text are set before the search starts, so that ending it has both to clear.
    field->becomeFirstResponder();
    field->setText("qx");
    search->setActive(true);
    window->layoutIfNeeded();
    ASSERT_FALSE(cancel->isHidden());
    EXPECT_EQ(cancel->currentTitle(), std::optional<std::string>("Cancel"));
    EXPECT_EQ(cancel->window(), window);
    EXPECT_GT(cancel->frame().size.width, 0);
    // The field's right edge may touch the button's left edge but not pass it.
    EXPECT_LE(field->frame().origin.x + field->frame().size.width, cancel->frame().origin.x)
        << "the field makes room for the button";
    EXPECT_LT(field->frame().size.width, fullField);
    EXPECT_FALSE(navigation->navigationBar()->showsItems());
    EXPECT_EQ(contentTop(), barBottom()) << "nothing under the shorter bar";

    // The tap alone changes the state. The frames compared below are read only after the layout
    // pass that follows it.
    tap(*cancel);
    window->layoutIfNeeded();
    EXPECT_FALSE(search->isActive());
    EXPECT_EQ(field->text(), "");
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_EQ(field->frame().size.width, fullField);
    EXPECT_TRUE(navigation->navigationBar()->showsItems());
    // With the search over, the bar is again as tall as its title row and the search row together.
    EXPECT_EQ(navigation->navigationBar()->frame().size.height,
              UINavigationController::barHeight + UISearchBar::barHeight);
    EXPECT_EQ(contentTop(), barBottom()) << "nothing under the bar that grew back";
}

TEST_F(SearchWayOut, TheBarsDelegateHearsTheCancelAndASearchToldNotToShowItShowsNone) {
    struct Case {
        bool automatic;
        bool cancelShown;
    };
    // Both cases run on the same controller. Each pass ends with the search inactive and the
    // button hidden, so the next one starts from the same state.
    for (const auto& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.automatic);
        search->setAutomaticallyShowsCancelButton(c.automatic);
        search->setActive(true);
        window->layoutIfNeeded();
        EXPECT_EQ(!search->searchBar()->cancelButton()->isHidden(), c.cancelShown);
        search->setActive(false);
        window->layoutIfNeeded();
        EXPECT_TRUE(search->searchBar()->cancelButton()->isHidden());
    }

    // A bar without a controller shows the button when told, and its delegate hears the tap.
    auto bar = UISearchBar::make();
    // The test holds its own pointer, so the listener is still there when its list is read at the
    // end.
    auto listener = std::make_shared<Listener>();
    bar->setDelegate(listener);
    // The bar is added straight to the window, after the root view, so it lies in front and
    // receives the tap.
    bar->setFrame(CGRect::make(0, 400, 390, UISearchBar::barHeight));
    window->addSubview(bar);
    bar->setShowsCancelButton(true, false);
    window->layoutIfNeeded();
    tap(*bar->cancelButton());
    EXPECT_EQ(listener->heard, std::vector<std::string>{"cancel"});
}

}  // namespace
