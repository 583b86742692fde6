// The UI model the view components drive: navigation stacks with appearance callbacks, appearance
// proxies with their containment rules, stored constraints, recorded animations, target-action
// controls and fonts resolved through fontconfig and FreeType.

#include <gtest/gtest.h>

#include "Platform/UIKit/UIAppearance.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIFont.h"
#include "Platform/UIKit/UIGraphicsImageRenderer.h"
#include "Platform/UIKit/UINavigationController.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIWindow.h"
#include "TestSupport/PumpMainQueue.h"

namespace {

// Records its appearance callbacks as "<name>.willAppear" and so on.
class RecordingController : public UIViewController {
  public:
    // The log is held by reference, so several controllers can write into one list and the order
    // between them can be compared.
    RecordingController(std::string name, std::vector<std::string>& log)
        : name_(std::move(name)), log_(log) {}

  protected:
    void viewWillAppear(bool) override { log_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { log_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { log_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_.push_back(name_ + ".didDisappear"); }

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Serves as the container type of a containment rule. A plain UIViewController does not match it,
// which lets one test have views inside and outside the container.
class ContainerController : public UIViewController {};

// A class of its own, so that its proxy reaches no other view of the test.
class SwatchView : public UIView {
  public:
    using UIView::UIView;
};

struct UIKitModel : ::testing::Test {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 320, 480));
    std::vector<std::string> log;

    // Proxies, the deferral flag and the recorded animations are static state that outlives a
    // test. Without this reset, a later test would find styles it never set or count animations it
    // did not start.
    ~UIKitModel() override {
        UIAppearance::resetAll();
        UIView::setDefersAnimationCompletions(false);
        UIView::clearRecordedAnimations();
    }
};

TEST_F(UIKitModel, NavigationStackRunsTheAppearanceCallbacksOfWhatComesAndGoes) {
    auto first = std::make_shared<RecordingController>("first", log);
    auto navigation = UINavigationController::make(first);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    // One pair of callbacks is expected for the two steps together: setting the root controller
    // and making the window visible must not each report an appearance.
    EXPECT_EQ(log, (std::vector<std::string>{"first.willAppear", "first.didAppear"}));
    EXPECT_EQ(first->navigationController(), navigation);

    log.clear();
    auto second = std::make_shared<RecordingController>("second", log);
    navigation->pushViewController(second, true);
    // The two transitions interleave: both "will" callbacks come before both "did" callbacks, and
    // the leaving controller goes first in each pair. The pop below follows the same pattern with
    // the roles swapped.
    EXPECT_EQ(log, (std::vector<std::string>{"first.willDisappear", "second.willAppear",
                                             "first.didDisappear", "second.didAppear"}));
    EXPECT_EQ(navigation->topViewController(), second);
    EXPECT_TRUE(second->view()->window());
    // Only the top controller's view stays in the window; the covered one remains in the stack
    // with its view detached.
    EXPECT_FALSE(first->view()->window());

    // A controller already in a stack is not pushed again.
    navigation->pushViewController(second, true);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);

    log.clear();
    EXPECT_EQ(navigation->popViewController(true), second);
    EXPECT_EQ(log, (std::vector<std::string>{"second.willDisappear", "first.willAppear",
                                             "second.didDisappear", "first.didAppear"}));
    // Popping also clears the link to the stack, so the controller no longer reports a navigation
    // controller.
    EXPECT_FALSE(second->navigationController());
}

TEST_F(UIKitModel, TheBarShowsABackButtonOnlyAboveTheRootAndWhenTheTopItemAllowsIt) {
    auto first = UIViewController::make();
    auto second = UIViewController::make();
    auto navigation = UINavigationController::make(first);
    const auto& bar = navigation->navigationBar();
    // The bar follows the stack from the start, without the stack being in a window: the root's
    // item is on top and there is nothing below it to go back to.
    EXPECT_EQ(bar->topItem(), first->navigationItem());
    EXPECT_FALSE(bar->showsBackButton());

    navigation->pushViewController(second, false);
    EXPECT_EQ(bar->backItem(), first->navigationItem());
    EXPECT_TRUE(bar->showsBackButton());

    // The item is changed after the push, and the bar's answer follows at once, with no further
    // push or refresh.
    auto item = second->navigationItem();
    item->setHidesBackButton(true);
    EXPECT_FALSE(bar->showsBackButton());
    item->setHidesBackButton(false);
    item->setLeftBarButtonItems({UIBarButtonItem::make("Menu")});
    EXPECT_FALSE(bar->showsBackButton());  // the left items take its place
    // With this flag the left items stand beside the back button instead of replacing it.
    item->setLeftItemsSupplementBackButton(true);
    EXPECT_TRUE(bar->showsBackButton());

    navigation->popViewController(false);
    EXPECT_EQ(bar->items().size(), 1u);
    EXPECT_FALSE(bar->showsBackButton());
}

TEST_F(UIKitModel, ContainedProxiesApplyAfterGeneralOnesAndOnlyInsideTheirContainer) {
    // A proxy entry is a property name, a value and the setter that applies the value to a view.
    // The proxies are filled in before the views join the window, because joining is what applies
    // them.
    UIAppearance::appearance<UIScrollView>().set<bool>(
        "bounces", false, [](UIScrollView& view, const bool& value) { view.setBounces(value); });
    UIAppearance::appearance<UIView>().set<std::optional<UIColor>>(
        "backgroundColor", UIColor::blackColor(),
        [](UIView& view, const std::optional<UIColor>& color) { view.setBackgroundColor(color); });
    auto contained = UIAppearance::appearanceWhenContainedIn<UIView, ContainerController>();
    contained.set<std::optional<UIColor>>(
        "backgroundColor", UIColor::grayColor(),
        [](UIView& view, const std::optional<UIColor>& color) { view.setBackgroundColor(color); });
    // A second write under the same name replaces the first, so white is the value read back and
    // applied, not gray.
    contained.set<std::optional<UIColor>>(
        "backgroundColor", UIColor::whiteColor(),
        [](UIView& view, const std::optional<UIColor>& color) { view.setBackgroundColor(color); });
    // The outer optional tells whether the proxy has an entry under this name; the inner one is
    // the value itself, since a background colour may be absent.
    EXPECT_EQ(contained.get<std::optional<UIColor>>("backgroundColor"),
              std::optional(std::optional(UIColor::whiteColor())));

    auto inside = UIScrollView::make();
    auto outside = UIScrollView::make();
    EXPECT_TRUE(inside->bounces());  // not in a window yet

    auto container = std::make_shared<ContainerController>();
    container->view()->addSubview(inside);
    auto root = UIViewController::make();
    window->setRootViewController(root);
    root->view()->addSubview(outside);
    // Both scroll views are in the window after this line. The container controller is not made a
    // child of the root controller, so the containment rule is met through its view alone.
    root->view()->addSubview(container->view());

    EXPECT_FALSE(inside->bounces());
    // Both the general UIView proxy and the contained one match this view. White shows that the
    // contained one had the last word, while the view outside keeps the general black.
    EXPECT_EQ(inside->backgroundColor(), UIColor::whiteColor());
    EXPECT_FALSE(outside->bounces());
    EXPECT_EQ(outside->backgroundColor(), UIColor::blackColor());
}

// As on the platform, a proxy gives a view only what the view was not given itself, whether the
// view's own value came before the proxy's, after it, or after the view joined the window.
TEST_F(UIKitModel, AValueSetOnTheViewWinsOverItsAppearanceProxy) {
    enum class Step { proxy, proxyAgain, view, join, leave };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        UIImagePixel drawn;
    };
    // Each colour names the writer that won: red is the proxy's first value, green its second,
    // blue the view's own, and none means that nothing was set.
    const UIImagePixel none{}, red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
    using enum Step;
    // The steps of a case run from left to right. In the green case the view joins with red,
    // leaves, and picks up the proxy's new value on its second join. The last case is the same
    // with an own value, and stays blue.
    const Case cases[] = {
        {"the proxy alone", {proxy, join}, red},
        {"the view alone", {view, join}, blue},
        {"the view before the proxy", {view, proxy, join}, blue},
        {"the proxy before the view", {proxy, view, join}, blue},
        {"the view after joining", {proxy, join, view}, blue},
        {"a proxy written in the window waits for the next join", {join, proxy}, none},
        {"the proxy's new value at the next join", {proxy, join, leave, proxyAgain, join}, green},
        {"the view's value at the next join", {proxy, view, join, leave, proxyAgain, join}, blue},
    };
    auto root = UIViewController::make();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Every case starts with empty proxies and a new view, so neither a proxy value nor the
        // mark of an own value carries over from the case before.
        UIAppearance::resetAll();
        auto swatch = std::make_shared<SwatchView>(CGRect::make(0, 0, 4, 4));
        const auto write = [](const UIColor& color) {
            UIAppearance::appearance<SwatchView>().set<std::optional<UIColor>>(
                "backgroundColor", color,
                [](SwatchView& view, const std::optional<UIColor>& value) {
                    // This is the same setter that the view step calls directly. Only the route
                    // differs, and that decides whether the value counts as the view's own.
                    view.setBackgroundColor(value);
                });
        };
        for (const auto step : testCase.steps) {
            switch (step) {
                case proxy:
                    write(UIColor::rgba(1, 0, 0));
                    break;
                case proxyAgain:
                    write(UIColor::rgba(0, 1, 0));
                    break;
                case view:
                    swatch->setBackgroundColor(UIColor::rgba(0, 0, 1));
                    break;
                case join:
                    root->view()->addSubview(swatch);
                    break;
                case leave:
                    swatch->removeFromSuperview();
                    break;
            }
        }
        // The result is read from drawn pixels rather than from the getter, so it is what the view
        // shows that counts. The sample (2, 2) lies inside the 4 by 4 point view.
        const auto drawn = UIGraphicsImageRenderer(swatch->bounds().size).image(*swatch);
        EXPECT_EQ(drawn->bitmap()->at(2, 2), testCase.drawn);
        swatch->removeFromSuperview();
    }
}

// A setter that the proxy calls may set another view's value: that one counts as the other
// view's own, while the styled view's own properties stay the proxy's to set again.
TEST_F(UIKitModel, WhatAProxysSetterPassesOnIsTheReceivingViewsOwn) {
    class Bar : public SwatchView {
      public:
        explicit Bar(std::shared_ptr<UIView> field) : field_(std::move(field)) {}
        // One call from the proxy writes to two views: the bar's own tint and the background of
        // the field it holds.
        void setTint(const std::optional<UIColor>& color) {
            setTintColor(color);
            field_->setBackgroundColor(color);
        }

      private:
        std::shared_ptr<UIView> field_;
    };
    auto field = UIView::make();
    auto bar = std::make_shared<Bar>(field);
    UIAppearance::appearance<Bar>().set<std::optional<UIColor>>(
        "tintColor", UIColor::rgba(1, 0, 0),
        [](Bar& view, const std::optional<UIColor>& value) { view.setTint(value); });
    auto root = UIViewController::make();
    window->setRootViewController(root);
    // Joining the window is what runs the proxy's setter, so the checks below have to come after
    // it.
    root->view()->addSubview(bar);
    EXPECT_EQ(bar->tintColor(), UIColor::rgba(1, 0, 0));
    // The tint came from the bar's own proxy and stays unmarked, so a later proxy value can still
    // replace it. The field was not the view being styled, so its background is marked as given.
    EXPECT_FALSE(bar->isAppearancePropertySet("tintColor"));
    EXPECT_TRUE(field->isAppearancePropertySet("backgroundColor"));
}

// A title colour given to the button itself, for any state, wins over its class's appearance
// for that state, whichever came first; a state it was not given keeps the appearance's.
TEST_F(UIKitModel, AButtonsOwnTitleColourWinsOverItsClasssAppearance) {
    auto root = UIViewController::make();
    window->setRootViewController(root);
    // Each round gives the button its own colour for one state and leaves the other to the proxy,
    // so the two states are shown to be tracked separately.
    for (const auto state : {UIControlState::normal, UIControlState::highlighted}) {
        SCOPED_TRACE(static_cast<unsigned>(state));
        UIAppearance::resetAll();
        for (const auto& [name, given] :
             {std::pair{"titleColorForNormalState", UIControlState::normal},
              std::pair{"titleColorForHighlightedState", UIControlState::highlighted}}) {
            UIAppearance::appearance<UIButton>().set<std::optional<UIColor>>(
                name, UIColor::whiteColor(),
                [given](UIButton& button, const std::optional<UIColor>& value) {
                    button.setTitleColor(value, given);
                });
        }
        auto button = UIButton::make();
        button->setTitleColor(UIColor::blackColor(), state);
        root->view()->addSubview(button);
        const auto other =
            state == UIControlState::normal ? UIControlState::highlighted : UIControlState::normal;
        EXPECT_EQ(button->titleColor(state), UIColor::blackColor());
        // With normal given as black, for example, highlighted must still come out white: marking
        // one state must not block the proxy for the other.
        EXPECT_EQ(button->titleColor(other), UIColor::whiteColor());
        button->removeFromSuperview();
    }
    UIAppearance::resetAll();
}

TEST_F(UIKitModel, AViewTellsEachPropertyItWasGivenItselfAndNoOther) {
    class Styled final : public UIView {
      public:
        // Marks a property by name without needing a setter for it, so names that a plain view has
        // no setter for can be tested too.
        void give(std::string_view property) { noteAppearancePropertySet(property); }
    };
    auto view = std::make_shared<Styled>();
    for (const char* property : {"backgroundColor", "tintColor", "font", "textColor", "barStyle",
                                 "barTintColor", "translucent", "searchBarStyle", "cornerStyle"})
        EXPECT_FALSE(view->isAppearancePropertySet(property)) << property;
    view->setBackgroundColor(UIColor::whiteColor());
    view->give("font");
    view->give("cornerStyle");
    // Noting a name a second time must change nothing.
    view->give("cornerStyle");
    EXPECT_TRUE(view->isAppearancePropertySet("backgroundColor"));
    EXPECT_TRUE(view->isAppearancePropertySet("font"));
    EXPECT_TRUE(view->isAppearancePropertySet("cornerStyle"));
    // Names have to match as a whole: "corner" is only the start of "cornerStyle", and "fonts" is
    // longer than "font". The empty name matches nothing either.
    for (const char* property : {"tintColor", "textColor", "barStyle", "barTintColor",
                                 "translucent", "searchBarStyle", "corner", "fonts", ""})
        EXPECT_FALSE(view->isAppearancePropertySet(property)) << property;
}

TEST_F(UIKitModel, ConstraintsAreStoredAndLeaveWithTheirView) {
    auto parent = UIView::make();
    auto child = UIView::make();
    parent->addSubview(child);
    auto top = child->topAnchor().constraintEqualTo(parent->safeAreaLayoutGuide().topAnchor());
    auto bottom = child->bottomAnchor().constraintLessThanOrEqualTo(parent->bottomAnchor(), -8);
    bottom->setPriority(UILayoutPriorityDefaultHigh);
    NSLayoutConstraint::activate({top, bottom});
    // The description gives the items by kind, then the constant and the priority. The constant
    // keeps its sign after the plus, and UILayoutPriorityDefaultHigh shows as 750.
    EXPECT_EQ(bottom->description(), "UIView.bottom <= UIView.bottom + -8 @750");
    // Compares addresses, so the view must return the same guide object on every call.
    EXPECT_EQ(top->secondItem(), &parent->safeAreaLayoutGuide());
    // The list is shared by all views, so this count holds only when no earlier test has left a
    // constraint active.
    EXPECT_EQ(NSLayoutConstraint::activeConstraints().size(), 2u);

    NSLayoutConstraint::deactivate({top});
    EXPECT_FALSE(top->isActive());
    // Removing the child deactivates the constraint that was still active. The other was switched
    // off by hand above, so the two ways out are checked one at a time.
    child->removeFromSuperview();
    EXPECT_FALSE(bottom->isActive());
    EXPECT_TRUE(NSLayoutConstraint::activeConstraints().empty());
}

namespace {

class NamedFrameView : public UIView {
  public:
    // Descriptions use this text for the view, so a subclass that overrides it appears under its
    // own name.
    std::string kind() const override { return "NamedFrameViewWithALongName"; }
};

}  // namespace

TEST_F(UIKitModel, AConstraintNamesEachItemByItsOwnKindAfterTheItemsAreGone) {
    // Declared outside the block so that the constraints outlive the views, which are destroyed at
    // its closing brace. The descriptions read afterwards must not depend on those views.
    std::shared_ptr<NSLayoutConstraint> toGuide;
    std::shared_ptr<NSLayoutConstraint> toPlain;
    {
        auto named = std::make_shared<NamedFrameView>();
        auto plain = UIView::make();
        auto scroll = UIScrollView::make();
        // The same class's anchors twice, and classes met in either order.
        toGuide = named->topAnchor().constraintEqualTo(scroll->safeAreaLayoutGuide().topAnchor());
        toPlain = plain->widthAnchor().constraintEqualToMultiplier(named->widthAnchor(), 0.5, 4);
    }
    // A guide is named by the view it belongs to. The multiplier appears only in the second
    // description, where it is 0.5, and the untouched priority reads 1000.
    EXPECT_EQ(toGuide->description(),
              "NamedFrameViewWithALongName.top == safeArea(UIScrollView).top + 0 @1000");
    EXPECT_EQ(toPlain->description(),
              "UIView.width == NamedFrameViewWithALongName.width * 0.5 + 4 @1000");
    // With no second item, the word "constant" takes its place and the first attribute is repeated
    // after it.
    EXPECT_EQ(UIView::make()->heightAnchor().constraintEqualToConstant(8)->description(),
              "UIView.height == constant.height + 8 @1000");
}
TEST_F(UIKitModel, AnimationsCompleteAtOnceOrWhenTheTestSays) {
    std::vector<bool> completions;
    // Without deferral the completion has run by the time animate returns, and the duration is not
    // waited for.
    UIView::animate(
        0.3, [] {}, [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(completions, std::vector<bool>{true});

    UIView::setDefersAnimationCompletions(true);
    auto view = UIView::make();
    UIView::animate(
        0.3, [&] { view->setAlpha(0); }, [&](bool finished) { completions.push_back(finished); });
    // Deferral holds back only the completion. The animation block itself has already run, so the
    // view has its final alpha.
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_EQ(completions.size(), 1u);
    // The argument is passed to the waiting completions as their finished flag, which is how a
    // test plays an interrupted animation.
    UIView::completePendingAnimations(false);
    EXPECT_EQ(completions, (std::vector<bool>{true, false}));
    // Animations are recorded in both modes, so the first one counts as well and the deferred one
    // is at index 1.
    ASSERT_EQ(UIView::recordedAnimations().size(), 2u);
    EXPECT_EQ(UIView::recordedAnimations()[1].duration, 0.3);
}

TEST_F(UIKitModel, ControlsCallOnlyTargetsThatAreStillAlive) {
    auto control = UIRefreshControl::make();
    // The integer's value is unused; the object serves only as a target whose lifetime the test
    // controls.
    auto target = std::make_shared<int>(0);
    int calls = 0;
    control->addTarget(target, "refresh:", UIControlEvent::valueChanged,
                       [&](UIControl&) { ++calls; });
    control->pullToRefresh();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(control->isRefreshing());
    // The control must not keep its target alive. Once the last owner lets go, the action is
    // skipped and the count stays at 1.
    target.reset();
    control->pullToRefresh();
    EXPECT_EQ(calls, 1);

    auto scroll = UIScrollView::make();
    scroll->setRefreshControl(control);
    EXPECT_EQ(control->superview(), scroll);
    // Setting null takes the old control out of the scroll view, undoing the superview link made
    // above.
    scroll->setRefreshControl(nullptr);
    EXPECT_FALSE(control->superview());
}

TEST_F(UIKitModel, FontsOfTheSystemResolveWithTheirGlyphs) {
    auto font = UIFont::fontWithName("DejaVuSans", 17);
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->filePath());
    // The string has four bytes but two characters, one of one byte and one of three, so two
    // glyphs are expected.
    auto glyphs = font->glyphIndices("A\u2713");
    ASSERT_TRUE(glyphs);
    EXPECT_EQ(glyphs->size(), 2u);
    EXPECT_GT(glyphs->at(1), 0u);
    EXPECT_EQ(font->withSize(30)->filePath(), font->filePath());
    // A private-use character the font does not draw, and text that is not UTF-8.
    EXPECT_FALSE(font->glyphIndices("\uE900"));
    // The byte 0xFF does not occur in valid UTF-8, and the whole lookup fails rather than skipping
    // it.
    EXPECT_FALSE(font->glyphIndices("\xFF"));
    EXPECT_FALSE(UIFont::fontWithName("NoSuchFontAnywhere", 17));
    // An unknown name gives no font, while this name gives a font object that has no glyphs to
    // offer.
    EXPECT_FALSE(UIFont::fontWithName("Helvetica", 17)->glyphIndices("A"));
}

}  // namespace

namespace {

// A child embedded in a parent that is already on screen appears with its view, and disappears
// when the view leaves, as the platform forwards appearance; a container's own transition is not
// doubled.
TEST_F(UIKitModel, AChildEmbeddedInAVisibleParentAppearsAndDisappearsWithItsView) {
    auto parent = std::make_shared<ContainerController>();
    window->setRootViewController(parent);
    window->makeKeyAndVisible();
    auto child = std::make_shared<RecordingController>("child", log);
    // The parent is already on screen here. Of the three steps, adding the view brings the child
    // into the window, and the whole sequence must report one appearance, not one per step.
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMove(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"child.willAppear", "child.didAppear"}));
    EXPECT_TRUE(child->isAppeared());

    log.clear();
    // Only the view is removed; the child is still attached to its parent controller, yet it must
    // report that it disappeared.
    child->view()->removeFromSuperview();
    EXPECT_EQ(log, (std::vector<std::string>{"child.willDisappear", "child.didDisappear"}));

    // Pushed on a stack on screen: the stack's callbacks, once.
    log.clear();
    auto navigation = UINavigationController::make(UIViewController::make());
    parent->addChild(navigation);
    parent->view()->addSubview(navigation->view());
    auto pushed = std::make_shared<RecordingController>("pushed", log);
    // The push puts a view into a visible window and also runs the stack's own callbacks. Exactly
    // one pair in the log shows that the two routes do not both report.
    navigation->pushViewController(pushed, false);
    EXPECT_EQ(log, (std::vector<std::string>{"pushed.willAppear", "pushed.didAppear"}));
}

}  // namespace
