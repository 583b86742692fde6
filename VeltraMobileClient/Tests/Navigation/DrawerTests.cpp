/*
 * Follows the drawer from a request to its dismissal, then tests its header and action buttons on
 * their own. A request that is granted puts the sheet below the screen at once and slides it in on
 * the next turn of the main queue, so tests drain that queue before they check the resting
 * position. Animations are recorded, and a test can hold back their completions or tie them to the
 * test clock to look at a state in between. Those switches and the enabled flag of FABItem are
 * shared by all tests, so the drawer's fixture resets them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"
#include "TestSupport/VeltraTest.h"
#include "TestSupport/WindowTouches.h"
#include "VeltraMobileClient/Tests/Navigation/NavigationTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/DrawerViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/FABItem.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneLayout.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

namespace {

using namespace std::chrono_literals;
using State = DrawerViewController::State;

// Keeps the drawer's question instead of answering it, so that a test chooses the moment and the
// answer: call the stored function with true or false, or drop it. State changes are logged as
// pairs of the old and the new state.
class Decider : public DrawerViewControllerDelegate {
  public:
    void drawerShouldDismiss(DrawerViewController&, UniqueFunction<void(bool)> decision) override {
        pending = std::move(decision);
    }
    void drawerStateWillChange(DrawerViewController&, State from, State to) override {
        changes.emplace_back(from, to);
    }
    // Empty until the drawer asks, so a check that it is set proves that the delegate was
    // consulted.
    UniqueFunction<void(bool)> pending;
    std::vector<std::pair<State, State>> changes;
};

// Records the will-appear callbacks it receives.
class AppearanceRecorder : public UIViewController {
  public:
    // One entry for each call, holding its animated flag, so the size tells how often the screen
    // was told to appear.
    std::vector<bool> appearances;

  protected:
    void viewWillAppear(bool animated) override { appearances.push_back(animated); }
};

std::shared_ptr<UIViewController> screen(std::string title) {
    auto controller = UIViewController::make();
    controller->setTitle(std::move(title));
    return controller;
}

// The drawer's header draws its back arrow in the theme's colours, so the client's bundle is
// registered before the fixtures' members are made.
struct WithClientBundle {
    WithClientBundle() { registerClientBundle(); }
};

// Bases are built in the order written here, and members after them: VeltraTest's set-up has run
// when the bundle is registered, and both are done when the drawer is made.
class DrawerTest : public VeltraTest, private WithClientBundle {
  protected:
    DrawerTest() {
        // The list of recorded animations outlives a test, so what earlier tests left in it is
        // dropped.
        UIView::clearRecordedAnimations();
        FABItem::shared().setEnabled(true);
        layout->view()->setFrame(CGRect::make(0, 0, 390, 844));
        // The drawer needs a native layout to be presented in. Once this one is taken out of its
        // parent, a request is answered with false.
        root->addChild(layout);
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~DrawerTest() override {
        // Both switches go off first, so that close() below finishes at once instead of waiting
        // for the clock or for completePendingAnimations(). The queue is drained while the members
        // still exist, since they are destroyed only after this body.
        UIView::setDefersAnimationCompletions(false);
        UIView::setCompletesAnimationsOnClock(false);
        drawer->close();
        drainMainQueue();
        FABItem::shared().setEnabled(true);
    }

    // Asks for the screen and lets the slide-in start; the answer, or none.
    std::optional<bool> request(const std::shared_ptr<UIViewController>& content,
                                bool withActions = true) {
        std::optional<bool> answer;
        drawer->requestPresentation(content, withActions,
                                    [&answer](bool shows) { answer = shows; });
        drainMainQueue();
        return answer;
    }
    // Needs at least one recorded animation, as an empty list has no last element.
    double lastDuration() { return UIView::recordedAnimations().back().duration; }
    // One whole drag in three steps. A negative distance or velocity means up, and the distance
    // counts from where the finger went down. The ASSERT leaves only this helper when it fails,
    // not the test that called it.
    void drag(CGFloat by, CGFloat releaseVelocity) {
        auto pan = drawer->panGestureRecognizer();
        ASSERT_TRUE(pan->beginPan({0, releaseVelocity}));
        pan->movePan({0, by}, {0, releaseVelocity});
        pan->endPan({0, releaseVelocity});
    }

    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> root = UIViewController::make();
    std::shared_ptr<OrvaneLayout> layout =
        makeNativeLayout<OrvaneLayout>(std::make_shared<RecordingEngine>());
    std::shared_ptr<DrawerViewController> drawer = DrawerViewController::make();

    // The two resting values of the sheet's top constraint. Collapsed is 763, which leaves 81
    // points of the sheet in view. The way between them is 719 points, with its middle at 403.5.
    static constexpr CGFloat expanded = 44;
    static constexpr CGFloat collapsed = 844 - 81;
};

TEST_F(DrawerTest, PresentsOverTheLayoutSlidesInAndTogglesBetweenThePositions) {
    auto content = screen("Details");
    drawer->requestPresentation(content, true, [](bool) {});
    // The state names the position the drawer is heading for, so it is expanded while the sheet is
    // still below the screen.
    EXPECT_EQ(drawer->state(), State::expanded);
    EXPECT_EQ(drawer->top()->constant(), 44 + 844);  // below the screen until the next turn
    EXPECT_FALSE(FABItem::shared().isEnabled());
    EXPECT_EQ(drawer->parentViewController(), layout);
    EXPECT_EQ(drawer->header()->titleLabel()->text(), "Details");
    drainMainQueue();
    EXPECT_EQ(drawer->top()->constant(), expanded);
    EXPECT_DOUBLE_EQ(lastDuration(), 0.5);
    // The dimming follows the position: 0.4 when expanded, 0 when collapsed, and in proportion
    // between them.
    EXPECT_DOUBLE_EQ(drawer->dimmedView()->alpha(), 0.4);

    drawer->toggle();
    EXPECT_EQ(drawer->state(), State::collapsed);
    EXPECT_EQ(drawer->top()->constant(), collapsed);
    EXPECT_DOUBLE_EQ(drawer->dimmedView()->alpha(), 0);
    // Collapsed, the header offers the close button in place of the primary action. The two change
    // by alpha here, not by being hidden.
    EXPECT_EQ(drawer->header()->closeButton()->alpha(), 1);
    EXPECT_EQ(drawer->header()->primaryActionButton()->alpha(), 0);
    drawer->toggle();
    EXPECT_EQ(drawer->state(), State::expanded);
    EXPECT_EQ(drawer->header()->primaryActionButton()->alpha(), 1);
}

// A finger on the screen drags the sheet by its header: down to the collapsed position, up again.
TEST_F(DrawerTest, AFingerDragsTheDrawerClosedAndOpen) {
    // The fixture adds the layout as a child controller only. Touches on the window go through its
    // views, so the layout's view has to be in that tree as well.
    root->view()->addSubview(layout->view());
    ASSERT_EQ(request(screen("Details")), true);
    window->layoutIfNeeded();
    // A point on the header in window coordinates: the middle of the sheet, 20 points below its
    // top edge. It is computed anew at each call because the sheet has moved in between, and the
    // layout pass brings the frames up to date first.
    const auto grip = [&] {
        window->layoutIfNeeded();
        const CGRect sheet = drawer->view()->convertRect(drawer->view()->bounds(), nullptr);
        return CGPoint{sheet.origin.x + sheet.size.width / 2, sheet.origin.y + 20};
    };
    const CGPoint open = grip();
    // 500 points is more than half of the 719 between the positions, so the far one is also the
    // nearer one at release.
    dragWindow(*window, open, {open.x, open.y + 500});
    EXPECT_EQ(drawer->state(), State::collapsed);
    // Its top edge 81 points above the bottom of the safe area.
    const CGPoint down = grip();
    EXPECT_EQ(down.y - 20, 844 - window->safeAreaInsets().bottom - 81);
    dragWindow(*window, down, {down.x, down.y - 500});
    EXPECT_EQ(drawer->state(), State::expanded);
    EXPECT_EQ(grip().y, open.y);
}

TEST_F(DrawerTest, ADragReleasedFastGoesItsWayFasterAndASlowOneToTheNearerPosition) {
    // Completions now wait for the test clock. Advancing it by the slide-in's 0.5 seconds and
    // draining the queue ends that animation, and the toggle then puts the sheet at 763 for the
    // first drag.
    UIView::setCompletesAnimationsOnClock(true);
    ASSERT_EQ(request(screen("A")), true);
    clock().advance(500ms);
    drainMainQueue();
    drawer->toggle();

    // Stops at 763 - 100 = 663, still much nearer to the collapsed position, but the fast release
    // carries it up. The releases in this test lie on one line: 0.5 seconds at 200 points per
    // second, 0.4 at 2200 and 0.2 at 6200, so each further 2000 takes off 0.1.
    drag(-100, -2200);
    EXPECT_EQ(drawer->state(), State::expanded);
    EXPECT_EQ(drawer->top()->constant(), expanded);
    EXPECT_NEAR(lastDuration(), 0.4, 1e-9);
    // One millisecond before the end the animation is still running, and the next one completes
    // it, so the 0.4 seconds are what really passes and not just the recorded value.
    clock().advance(399ms);
    drainMainQueue();
    EXPECT_FALSE(UIView::recordedAnimations().back().completed);
    clock().advance(1ms);
    drainMainQueue();
    EXPECT_TRUE(UIView::recordedAnimations().back().completed);

    // The same the other way: 44 + 50 = 94 is next to the expanded position, yet the sheet goes
    // down.
    drag(50, 6200);
    EXPECT_EQ(drawer->state(), State::collapsed);
    EXPECT_NEAR(lastDuration(), 0.2, 1e-9);

    // Exactly at the midpoint, slowly: the expanded position wins.
    drag(-(collapsed - expanded) / 2, 200);
    // The release came at 763 - 359.5 = 403.5, equally far from 44 and 763.
    EXPECT_EQ(drawer->state(), State::expanded);
    EXPECT_NEAR(lastDuration(), 0.5, 1e-9);

    // Beyond the expanded position the drawer stops there; a cancelled drag leaves it between.
    auto pan = drawer->panGestureRecognizer();
    ASSERT_TRUE(pan->beginPan({0, -10}));
    // 44 - 500 would be -456, so the position is held at 44.
    pan->movePan({0, -500});
    EXPECT_EQ(drawer->top()->constant(), expanded);
    // The translation goes from -500 to -300, which is 200 down, and that change is added to the
    // held position: 44 + 200 = 244. Adding the whole translation to the starting point would
    // leave the sheet at 44, so a finger that overshot moves the sheet as soon as it turns back.
    pan->movePan({0, -300});
    EXPECT_EQ(drawer->top()->constant(), 244);
    // (763 - 244) * 0.4 / 719 is about 0.289.
    EXPECT_NEAR(drawer->dimmedView()->alpha(), (collapsed - 244) * 0.4 / (collapsed - expanded),
                1e-9);
}

TEST_F(DrawerTest, RequestingTheShownContentAlwaysAnswers) {
    auto content = screen("A");
    ASSERT_EQ(request(content), true);
    EXPECT_EQ(request(content), true);  // expanded: stays
    EXPECT_EQ(drawer->state(), State::expanded);
    drawer->toggle();
    EXPECT_EQ(request(content), true);  // collapsed: expands
    EXPECT_EQ(drawer->state(), State::expanded);

    // Holding back completions keeps the drawer in the middle of closing. Its content is still in
    // place but on the way out, so a request for it is refused and not queued. Only the completion
    // takes the drawer out of the layout and enables FABItem again.
    UIView::setDefersAnimationCompletions(true);
    drawer->close();
    EXPECT_EQ(request(content), false);  // going away
    UIView::completePendingAnimations();
    EXPECT_EQ(drawer->parentViewController(), nullptr);
    EXPECT_TRUE(FABItem::shared().isEnabled());
}

TEST_F(DrawerTest, TheAsynchronousRequestStartsOnTheMainQueueAndAlwaysAnswers) {
    auto content = screen("A");
    std::optional<bool> answer;
    auto answerTo = [&answer](bool shows) { answer = shows; };
    // The join makes sure that the request has been made before the state is read and the queue
    // drained. The calling thread itself changes nothing in the drawer.
    std::thread([&] { drawer->requestPresentationAsync(content, true, answerTo); }).join();
    EXPECT_EQ(drawer->state(), State::dismissed);  // nothing yet: it waits for the main queue
    drainMainQueue();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(drawer->state(), State::expanded);

    // A delegate that drops its decision unanswered: the request counts as refused.
    auto decider = std::make_shared<Decider>();
    drawer->setDelegate(decider);
    answer.reset();
    drawer->requestPresentationAsync(screen("B"), true, answerTo);
    drainMainQueue();
    ASSERT_TRUE(decider->pending);
    EXPECT_EQ(answer, std::nullopt);
    // Destroying the stored function is what brings the answer, at once and without another drain.
    // A delegate that loses the decision therefore can't leave the caller waiting.
    decider->pending = nullptr;
    EXPECT_EQ(answer, false);

    // The content that is going away: false, at once.
    UIView::setDefersAnimationCompletions(true);
    drawer->close();
    answer.reset();
    drawer->requestPresentationAsync(content, true, answerTo);
    drainMainQueue();
    EXPECT_EQ(answer, false);
    UIView::completePendingAnimations();
}

TEST_F(DrawerTest, ReturningToTheForegroundTellsTheContentAndTheNestedScreenTheyAppear) {
    auto content = std::make_shared<AppearanceRecorder>();
    ASSERT_EQ(request(content), true);
    auto nested = std::make_shared<AppearanceRecorder>();
    drawer->pushChild(nested);
    // Presenting and pushing may have logged appearances of their own, so both lists start empty
    // before the notification is posted.
    content->appearances.clear();
    nested->appearances.clear();
    NotificationCenter::defaultCenter()->post(UIApplicationWillEnterForegroundNotification);
    // A list with the single element false: told exactly once, and without animation.
    EXPECT_EQ(content->appearances, std::vector<bool>{false});
    EXPECT_EQ(nested->appearances, std::vector<bool>{false});
}

TEST_F(DrawerTest, TheSheetCastsAShadowAndTakesItsColoursFromTheTheme) {
    const auto& layer = drawer->view()->layer();
    EXPECT_EQ(layer.shadowColor, UIColor::blackColor());
    EXPECT_FLOAT_EQ(layer.shadowOpacity, 0.2F);
    // The negative height throws the shadow upwards, over the screen behind the sheet.
    EXPECT_EQ(layer.shadowOffset, (CGSize{0, -2}));
    EXPECT_EQ(layer.shadowRadius, 5);
    EXPECT_EQ(layer.cornerRadius, 15);
    // Clipping to the bounds would cut off the shadow, which is drawn outside them.
    EXPECT_FALSE(drawer->view()->clipsToBounds());
    ASSERT_EQ(request(screen("A")), true);
    // The shadow's outline is as high as the expanded sheet, 844 - 44 = 800 points, and is in
    // place once the content has been presented.
    EXPECT_EQ(layer.shadowPath, CGPath::rectangle(CGRect::make(0, 0, 390, 844 - 44)));

    const auto& header = drawer->header();
    // These three values are set only so that applyTheme() has something to undo. It clears the
    // primary button's title, hides the button and makes the bottom view transparent, so whoever
    // sets them must do it after the theme is applied.
    header->primaryActionButton()->setTitle("Submit");
    header->primaryActionButton()->setHidden(false);
    drawer->bottomView()->setAlpha(1);
    drawer->applyTheme();
    const auto& theme = MobileTheme::current()->drawer;
    EXPECT_EQ(drawer->view()->backgroundColor(), theme.backgroundColor);
    EXPECT_EQ(drawer->bottomView()->backgroundColor(), theme.backgroundColor);
    EXPECT_EQ(drawer->bottomView()->alpha(), 0);
    EXPECT_EQ(header->primaryActionButton()->title(), std::nullopt);
    EXPECT_TRUE(header->primaryActionButton()->isHidden());
    const auto normal = header->backButton()->image(UIControlState::normal);
    const auto highlighted = header->backButton()->image(UIControlState::highlighted);
    ASSERT_TRUE(normal && highlighted);
    // Compares the image objects, so the highlighted state has an arrow of its own and does not
    // fall back to the normal one.
    EXPECT_NE(normal, highlighted);
    // The arrow points the way back in a right-to-left layout too.
    EXPECT_TRUE(normal->flipsForRightToLeftLayoutDirection());
    EXPECT_TRUE(highlighted->flipsForRightToLeftLayoutDirection());
}

// A program that applies only a skin never pushes the theme: the drawer wears it all the same,
// or the screen under it would show through its header.
TEST_F(DrawerTest, ANewDrawerWearsTheCurrentThemeWithoutAThemePush) {
    const auto& theme = MobileTheme::current()->drawer;
    // Nothing has called applyTheme() in this test, so the colours and the arrow must be there as
    // soon as the drawer is made.
    EXPECT_EQ(drawer->view()->backgroundColor(), theme.backgroundColor);
    EXPECT_EQ(drawer->bottomView()->backgroundColor(), theme.backgroundColor);
    EXPECT_EQ(drawer->bottomView()->alpha(), 0);
    EXPECT_TRUE(drawer->header()->backButton()->image(UIControlState::normal));
    ASSERT_EQ(request(screen("A")), true);
    EXPECT_EQ(drawer->view()->backgroundColor(), theme.backgroundColor);
}

TEST_F(DrawerTest, WithoutANativeLayoutNothingIsPresentedAndTheAnswerIsFalse) {
    layout->removeFromParent();
    // A request that can't be met leaves no trace: no parent, no change of state, and FABItem
    // stays enabled.
    EXPECT_EQ(request(screen("A")), false);
    EXPECT_EQ(drawer->parentViewController(), nullptr);
    EXPECT_EQ(drawer->state(), State::dismissed);
    EXPECT_TRUE(FABItem::shared().isEnabled());
}

TEST_F(DrawerTest, TheDelegateDecidesWhetherNewContentReplacesTheShownOne) {
    auto first = screen("First");
    ASSERT_EQ(request(first), true);
    auto decider = std::make_shared<Decider>();
    drawer->setDelegate(decider);

    auto second = screen("Second");
    // No answer yet, even with the queue drained: replacing shown content waits for the delegate.
    EXPECT_EQ(request(second), std::nullopt);
    ASSERT_TRUE(decider->pending);
    std::optional<bool> answer;
    drawer->requestPresentation(second, true, [&answer](bool shows) { answer = shows; });
    // The exchange empties the member before the call, so a later check of pending can't mistake
    // this decision for a new one.
    std::exchange(decider->pending, nullptr)(false);
    EXPECT_EQ(answer, false);
    EXPECT_EQ(drawer->children(), (std::vector<std::shared_ptr<UIViewController>>{first}));

    drawer->requestPresentation(second, false, [&answer](bool shows) { answer = shows; });
    // The queue isn't drained after this. The answer, the exchange of the content and the hidden
    // action button all come with the decision itself, and only the slide-in waits for the next
    // turn.
    std::exchange(decider->pending, nullptr)(true);
    EXPECT_EQ(answer, true);
    EXPECT_EQ(drawer->children(), (std::vector<std::shared_ptr<UIViewController>>{second}));
    EXPECT_TRUE(drawer->header()->primaryActionButton()->isHidden());
    EXPECT_EQ(drawer->top()->constant(), 44 + 844);  // slides in from below again
}

TEST_F(DrawerTest, NestedScreensPushAndPopOverTheContent) {
    auto content = screen("Case");
    ASSERT_EQ(request(content), true);
    auto child = screen("Editor");
    drawer->pushChild(child);
    EXPECT_TRUE(drawer->childPresenter()->isChildPresented());
    EXPECT_EQ(drawer->header()->titleLabel()->text(), "Editor");
    EXPECT_EQ(drawer->header()->backButton()->alpha(), 1);
    // The nested screen becomes a child of the layout, beside the drawer, and not of the drawer.
    EXPECT_EQ(child->parentViewController(), layout);

    // While a nested screen shows, its title owns the header. After the pop the header reads
    // "Case", the content's title, so the text given here doesn't turn up later either.
    drawer->setTitle("Ignored while the child shows");
    EXPECT_EQ(drawer->header()->titleLabel()->text(), "Editor");

    int pops = 0;
    // The handler serves one pop: it runs, the count becomes 1, and it is gone. It has to be set
    // again for the next nested screen.
    drawer->setChildPopHandler([&pops] { ++pops; });
    drawer->header()->backButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(pops, 1);
    EXPECT_FALSE(drawer->hasChildPopHandler());
    EXPECT_EQ(drawer->childPresenter()->childController(), nullptr);
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(drawer->header()->titleLabel()->text(), "Case");

    drawer->setChildPopHandler([&pops] { ++pops; });
    // A pop without a nested screen does not use up the handler.
    drawer->popChild();  // nothing to pop
    EXPECT_TRUE(drawer->hasChildPopHandler());

    drawer->pushChild(child);
    drawer->close();  // removes the child at once, without the handler
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_EQ(pops, 1);
    // Closing neither runs the handler nor clears it, so it stays set until a later pop or a new
    // one replaces it.
    EXPECT_TRUE(drawer->hasChildPopHandler());
}

TEST_F(DrawerTest, ClosingADrawerNeverShownKeepsItDismissedAndDropsTheDelegate) {
    auto decider = std::make_shared<Decider>();
    drawer->setDelegate(decider);
    // Even with nothing to close, the delegate is let go, and without hearing of any state change.
    // A delegate therefore has to be set again after each close.
    drawer->close();
    EXPECT_EQ(drawer->state(), State::dismissed);
    EXPECT_EQ(drawer->delegate(), nullptr);
    EXPECT_TRUE(decider->changes.empty());

    // It still shows and closes normally afterwards.
    ASSERT_EQ(request(screen("A")), true);
    EXPECT_EQ(drawer->state(), State::expanded);
    drawer->close();
    EXPECT_EQ(drawer->state(), State::dismissed);
}

TEST_F(DrawerTest, TheCloseButtonAsksTheDelegate) {
    ASSERT_EQ(request(screen("A")), true);
    auto decider = std::make_shared<Decider>();
    drawer->setDelegate(decider);
    // The tap only puts the question. The drawer stays expanded until the decision comes, and true
    // then closes it and takes it out of the layout.
    drawer->header()->closeButton()->sendActions(UIControlEvent::touchUpInside);
    EXPECT_EQ(drawer->state(), State::expanded);
    std::exchange(decider->pending, nullptr)(true);
    EXPECT_EQ(drawer->state(), State::dismissed);
    EXPECT_EQ(drawer->parentViewController(), nullptr);
}

// Tests the header without a drawer or a window. It needs the client's bundle all the same, for
// the images it draws when it is made.
class DrawerHeaderTest : public VeltraTest, private WithClientBundle {
  protected:
    std::shared_ptr<DrawerHeader> header = DrawerHeader::make();
};

TEST_F(DrawerHeaderTest, SizesItselfFromItsTitleAndLaysTheTitleOut) {
    EXPECT_EQ(header->height()->constant(), 103);
    header->setTitle("Title");
    // The line height depends on the font, so it is measured and not written as a number. The
    // header's height is 103 plus this line.
    const CGFloat line = header->titleLabel()->intrinsicHeight();
    EXPECT_GT(line, 0);
    EXPECT_EQ(header->height()->constant(), 103 + line);

    // The extras add 20 points to the height, 103 to 123. With "Second" as the second title,
    // further down, the main title moves up from 18 to 8 to make room.
    header->setTitleExtras(DrawerHeader::TitleExtras{"", UIView::make()});
    EXPECT_EQ(header->height()->constant(), 123 + line);
    EXPECT_EQ(header->titleTop()->constant(), 18);
    EXPECT_EQ(header->titleLeading()->constant(), 76);
    header->setTitleExtras(DrawerHeader::TitleExtras{"Second", UIView::make()});
    EXPECT_EQ(header->titleTop()->constant(), 8);

    // Inlining wins over the extras that are still set: the icon and the second title are hidden,
    // not removed.
    header->setTitleInlined(true);
    header->layOutTitle();
    EXPECT_EQ(header->titleTop()->constant(), -35);
    EXPECT_EQ(header->titleLeading()->constant(), 55);
    EXPECT_TRUE(header->titleIcon()->isHidden());
    EXPECT_TRUE(header->secondaryTitleLabel()->isHidden());
}

TEST_F(DrawerHeaderTest, TheSecondaryActionButtonIsMadeOnceAndRemovedWithNoConfiguration) {
    header->setSecondaryAction(DrawerHeader::SecondaryActionConfiguration{"One", nullptr, 4});
    auto button = header->secondaryActionButton();
    header->setSecondaryAction(
        DrawerHeader::SecondaryActionConfiguration{"Two", UIImage::make(), 6});
    // A new configuration changes the existing button, so a pointer to it stays good until the
    // action is removed. The local pointer keeps the button alive after that, which is why its
    // superview can still be checked.
    EXPECT_EQ(header->secondaryActionButton(), button);
    EXPECT_EQ(button->title(), "Two");
    EXPECT_EQ(button->imageEdgeInsets().right, 6);
    EXPECT_EQ(header->viewWithAccessibilityIdentifier("vka_drawer_secondary_action_button"),
              button);
    header->setSecondaryAction(std::nullopt);
    EXPECT_EQ(header->secondaryActionButton(), nullptr);
    EXPECT_EQ(button->superview(), nullptr);
}

// Each action button is as wide as its title with 20 points on either side, clear of its rounded
// ends, the secondary one 8 points before the primary one.
TEST_F(DrawerHeaderTest, TheActionButtonsAreAsWideAsTheirTitlesWithRoomForTheRoundedEnds) {
    auto window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    // The buttons get their frames only from the layout pass below, and that needs a header with a
    // size.
    header->setFrame(CGRect::make(0, 0, 390, 160));
    window->addSubview(header);
    header->primaryActionButton()->setTitle("Submit");
    header->setSecondaryAction(DrawerHeader::SecondaryActionConfiguration{"Previous", nullptr, 0});
    DrawerActionButton& primary = *header->primaryActionButton();
    DrawerActionButton& secondary = *header->secondaryActionButton();
    primary.titleLabel();
    secondary.titleLabel();
    window->layoutIfNeeded();
    for (DrawerActionButton* button : {&primary, &secondary}) {
        SCOPED_TRACE(*button->currentTitle());
        EXPECT_EQ(button->frame().size.width,
                  button->titleLabel()->intrinsicContentSize().width + 40);
        EXPECT_EQ(button->titleLabel()->frame().origin.x, 20);
    }
    EXPECT_EQ(secondary.frame().origin.x + secondary.frame().size.width,
              primary.frame().origin.x - 8);
}

TEST_F(DrawerHeaderTest, HighlightingTheToggleDimsItsLineAndReleasingRestoresIt) {
    // The number of animations is checked at the end, so those from making the header must not
    // count.
    UIView::clearRecordedAnimations();
    const auto& toggle = header->toggleButton();
    toggle->setHighlighted(true);
    EXPECT_EQ(header->toggleLine()->alpha(), 0.5);
    toggle->setHighlighted(true);  // no change, no animation
    toggle->setHighlighted(false);
    EXPECT_EQ(header->toggleLine()->alpha(), 1);
    // Three calls but two entries: the repeated highlight adds none.
    const auto animations = UIView::recordedAnimations();
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_DOUBLE_EQ(animations[0].duration, 0.35);
    EXPECT_DOUBLE_EQ(animations[1].duration, 0.35);
    EXPECT_EQ(header->toggleLine()->layer().cornerRadius, 2);
}

TEST_F(DrawerHeaderTest, InARightToLeftLanguageTheActionIconSitsLeftOfItsTitle) {
    auto application = UIApplication::shared();
    // The direction counts at the moment the action is configured. It is put back before the
    // checks, because the application object is shared, and the button still keeps its mirrored
    // insets.
    application->setUserInterfaceLayoutDirection(UIUserInterfaceLayoutDirection::rightToLeft);
    header->setSecondaryAction(
        DrawerHeader::SecondaryActionConfiguration{"Filter", UIImage::make(), 6});
    application->setUserInterfaceLayoutDirection(UIUserInterfaceLayoutDirection::leftToRight);
    const auto& button = header->secondaryActionButton();
    EXPECT_FALSE(button->forcesRightToLeft());
    // The 6 points lie on the side facing the title: left here, right in a left-to-right layout.
    EXPECT_EQ(button->imageEdgeInsets().left, 6);
    EXPECT_EQ(button->imageEdgeInsets().right, 0);
}

TEST(DrawerActionButtonTest, BorderColoursFollowTheState) {
    auto button = std::make_shared<DrawerActionButton::Primary>();
    EXPECT_EQ(button->layer().cornerRadius, 22);
    EXPECT_TRUE(button->layer().masksToBounds);
    button->setBorderWidth(1.5);
    EXPECT_EQ(button->layer().borderWidth, 1.5);
    button->setBorderColor(UIColor::blackColor(), 0);
    EXPECT_EQ(button->layerBorderColor(), UIColor::blackColor());
    // Enabling and the border change together in this call. The black set above isn't lent to the
    // disabled state, so the layer has no border colour until the button is enabled again.
    button->setEnabledUpdatingBorder(false);  // no colour for disabled
    EXPECT_EQ(button->layerBorderColor(), std::nullopt);
    button->setEnabledUpdatingBorder(true);
    // Passing no colour leaves the layer's black border as it is instead of clearing it.
    button->setBorderColor(std::nullopt, 0);
    EXPECT_EQ(button->layerBorderColor(), UIColor::blackColor());
}

}  // namespace
