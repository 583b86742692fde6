/*
 * Checks that a window laid out again after a change ends up with the same frames as one built in
 * the changed state, and that the second layout does little work. A table pairs a builder, which
 * can make either state, with the change between them, and a helper prints a view tree as text so
 * that two trees compare as strings. Other tests read the layout engine's counters or count how
 * often views are measured. Active constraints and the layout direction are shared by the whole
 * process, so the fixture clears them after each test, and the table's loop clears the constraints
 * between cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UIKit/LayoutEngine.h"
#include "Platform/UIKit/UIApplication.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIScrollView.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITextField.h"
#include "Platform/UIKit/UIViewController.h"
#include "Platform/UIKit/UIWindow.h"

namespace {

using Constraints = std::vector<std::shared_ptr<NSLayoutConstraint>>;

// A window whose controller's view holds the views of one case, by name.
struct Tree {
    std::shared_ptr<UIWindow> window = UIWindow::make(CGRect::make(0, 0, 390, 844));
    std::shared_ptr<UIViewController> controller = UIViewController::make();
    // Holds a strong pointer to each named view, so a view taken out of the window stays alive
    // here until its name is used again or the tree ends.
    std::map<std::string, std::shared_ptr<UIView>> views;
    std::map<std::string, std::shared_ptr<NSLayoutConstraint>> constraints;

    Tree() {
        // The controller's view becomes the root that the cases build in, so this must come before
        // anything is added.
        window->setRootViewController(controller);
        window->makeKeyAndVisible();
    }
    UIView& root() { return *controller->view(); }
    // The view is made here unless one is passed in, as is done for views that come from their own
    // make function. Adding under a name already used replaces the old entry but does not take the
    // old view off its parent.
    template <class V = UIView>
    std::shared_ptr<V> add(const std::string& name, UIView& parent,
                           std::shared_ptr<V> view = std::make_shared<V>()) {
        // Without this the view's frame would be turned into constraints as well, and those would
        // compete with the ones a case sets.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        parent.addSubview(view);
        views[name] = view;
        return view;
    }
    template <class V = UIView>
    V& view(const std::string& name) {
        // The cast is not checked, so V must be a type the view really has. An unknown name throws
        // from at.
        return static_cast<V&>(*views.at(name));
    }
    void activate(const std::string& name, std::shared_ptr<NSLayoutConstraint> constraint) {
        // Activated before the pointer is moved into the map; afterwards the parameter is empty.
        constraint->setActive(true);
        constraints[name] = std::move(constraint);
    }
};

void pinEdges(Tree& tree, UIView& view, UIView& to, CGFloat inset = 0) {
    // Three edges only: the height has to come from the content or from a constraint of its own.
    // The trailing constant is negated to point inward, so an inset of 20 in a width of 390 runs
    // from 20 to 370. Both views must already share an ancestor.
    NSLayoutConstraint::activate({
        view.leadingAnchor().constraintEqualTo(to.leadingAnchor(), inset),
        view.trailingAnchor().constraintEqualTo(to.trailingAnchor(), -inset),
        view.topAnchor().constraintEqualTo(to.topAnchor(), inset),
    });
    (void)tree;
}

// The frames of the tree, depth first, and the content sizes of its scroll views.
std::string framesOf(const UIView& view, int depth = 0) {
    const CGRect f = view.frame();
    // Kind and indentation are part of the text, so a difference in nesting or order shows as well
    // as one in numbers. std::to_string writes six decimals, which hides the tiny rounding
    // differences two routes to one solution may have.
    std::string text = std::string(std::size_t(depth) * 2, ' ') + view.kind() + " " +
                       std::to_string(f.origin.x) + "," + std::to_string(f.origin.y) + " " +
                       std::to_string(f.size.width) + "x" + std::to_string(f.size.height);
    // The content size follows from constraints but is in no frame, so it is added here. The
    // scroll offset is not printed.
    if (const auto* scroll = dynamic_cast<const UIScrollView*>(&view))
        text += " content " + std::to_string(scroll->contentSize().width) + "x" +
                std::to_string(scroll->contentSize().height);
    text += "\n";
    for (const auto& subview : view.subviews())
        text += framesOf(*subview, depth + 1);
    return text;
}

// One kind of change: the tree built in its first or second state, and the change that takes a
// tree laid out in the first state to the second.
struct Change {
    // Names the case in the output of a failing check.
    std::string name;
    // False builds the starting state, true the state the change should lead to. Views must be
    // added in the same order in both, as the printed text follows the order of the subviews.
    std::function<void(Tree&, bool changed)> build;
    // Finds its views and constraints by name, so it depends on what the builder stored for the
    // first state.
    std::function<void(Tree&)> change;
};

// A line count of 0 means no limit: the text wraps at its width and the height follows.
std::shared_ptr<UILabel> makeLabel(std::string text, int lines = 1) {
    auto label = UILabel::make();
    label->setText(std::move(text));
    label->setNumberOfLines(lines);
    return label;
}

// A screen of `rows` rows in a vertical stack, pinned inside the root.
void addScreen(Tree& t, const std::string& name, int rows, int height) {
    // Only the top and the sides are pinned, so the rows may run far past the bottom of the window
    // without a conflict.
    auto& screen = *t.add(name, t.root());
    pinEdges(t, screen, t.root(), 20);
    auto stack = UIStackView::make();
    stack->setAxis(UILayoutConstraintAxis::vertical);
    t.add<UIStackView>(name + " rows", screen, stack);
    pinEdges(t, *stack, screen);
    for (int i = 0; i < rows; ++i) {
        auto row = UIView::make();
        // Heights cycle through three values, for a height of 20 through 20, 21 and 22, so a row
        // placed at its neighbour's position would show in the frames.
        row->heightAnchor().constraintEqualToConstant(height + i % 3)->setActive(true);
        auto label = makeLabel(name + " " + std::to_string(i));
        // The label enters the row by plain addSubview, so its translation is turned off by hand.
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        row->addSubview(label);
        // After addSubview, since a constraint between two views needs them in one tree when it is
        // activated.
        pinEdges(t, *label, *row, 2);
        stack->addArrangedSubview(row);
    }
}

// Each builder makes its views anew at each call, so a fresh tree shares nothing with the changed
// one. To add a case, make sure that some frame differs between its two states; the test fails
// otherwise.
std::vector<Change> changes() {
    return {
        {"a constraint's constant",
         [](Tree& t, bool changed) {
             auto& box = *t.add("box", t.root());
             // The one constraint kept by name, as the change needs to reach it. The box goes from
             // x 20 to x 60.
             t.activate("left", box.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(),
                                                                      changed ? 60 : 20));
             NSLayoutConstraint::activate({box.topAnchor().constraintEqualTo(t.root().topAnchor()),
                                           box.widthAnchor().constraintEqualToConstant(50),
                                           box.heightAnchor().constraintEqualToConstant(50)});
         },
         [](Tree& t) { t.constraints.at("left")->setConstant(60); }},
        {"a constraint's priority",
         [](Tree& t, bool changed) {
             auto& box = *t.add("box", t.root());
             // Two widths that cannot both hold, neither of them required, so the one with the
             // higher priority decides. At 750 against 500 the box is 100 wide; at 800 the other
             // wins and it is 200.
             auto narrow = box.widthAnchor().constraintEqualToConstant(100);
             narrow->setPriority(750);
             auto wide = box.widthAnchor().constraintEqualToConstant(200);
             wide->setPriority(changed ? 800 : 500);
             t.activate("narrow", narrow);
             t.activate("wide", wide);
             NSLayoutConstraint::activate(
                 {box.topAnchor().constraintEqualTo(t.root().topAnchor()),
                  box.leadingAnchor().constraintEqualTo(t.root().leadingAnchor()),
                  box.heightAnchor().constraintEqualToConstant(10)});
         },
         [](Tree& t) { t.constraints.at("wide")->setPriority(800); }},
        {"constraints activated and deactivated",
         [](Tree& t, bool changed) {
             auto& box = *t.add("box", t.root());
             NSLayoutConstraint::activate({box.topAnchor().constraintEqualTo(t.root().topAnchor()),
                                           box.heightAnchor().constraintEqualToConstant(10)});
             // The first state has a width of 90 and nothing that sets the horizontal place. The
             // second has a width of 30 and a leading edge at 44, so the change both replaces a
             // constraint and adds one.
             t.activate("width", box.widthAnchor().constraintEqualToConstant(changed ? 30 : 90));
             if (changed)
                 t.activate("left",
                            box.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 44));
         },
         [](Tree& t) {
             auto& box = t.view("box");
             // Deactivated first: erasing the entry only drops the tree's own pointer and would
             // not by itself take the constraint out of the layout.
             t.constraints.at("width")->setActive(false);
             // Gone before the next layout, its place possibly taken by the next one.
             t.constraints.erase("width");
             t.activate("width", box.widthAnchor().constraintEqualToConstant(30));
             t.activate("left",
                        box.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 44));
         }},
        {"a label's text",
         [](Tree& t, bool changed) {
             auto& label = *t.add("label", t.root(),
                                  makeLabel(changed ? "A much longer title than before" : "Short"));
             // Hangs on the label's trailing edge and centre, so a longer text must move a second
             // view that was not itself touched.
             auto& badge = *t.add("badge", t.root());
             NSLayoutConstraint::activate({
                 label.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 16),
                 label.topAnchor().constraintEqualTo(t.root().topAnchor(), 100),
                 badge.leadingAnchor().constraintEqualTo(label.trailingAnchor(), 8),
                 badge.centerYAnchor().constraintEqualTo(label.centerYAnchor()),
                 badge.widthAnchor().constraintEqualToConstant(20),
                 badge.heightAnchor().constraintEqualToConstant(20),
             });
         },
         [](Tree& t) { t.view<UILabel>("label").setText("A much longer title than before"); }},
        {"a wrapping label's width",
         [](Tree& t, bool changed) {
             // The height comes from the text at its laid-out width. Going from 300 to 120 gives
             // more lines, so a height kept from the earlier pass would be too small.
             auto& label = *t.add("label", t.root(),
                                  makeLabel("Words enough to wrap over several lines of a "
                                            "narrow label, and then some more words",
                                            0));
             NSLayoutConstraint::activate({
                 label.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 16),
                 label.topAnchor().constraintEqualTo(t.root().topAnchor(), 100),
             });
             t.activate("width",
                        label.widthAnchor().constraintEqualToConstant(changed ? 120 : 300));
         },
         [](Tree& t) { t.constraints.at("width")->setConstant(120); }},
        {"a subtree moved to another container",
         [](Tree& t, bool changed) {
             auto& first = *t.add("first", t.root());
             // Sits 10 below the first container, so whatever happens to that one's height when
             // the card leaves also moves this one.
             auto& second = *t.add("second", t.root());
             // Only a wish once the card leaves it: its size stays decided.
             auto firstHeight = first.heightAnchor().constraintEqualToConstant(80);
             firstHeight->setPriority(250);
             NSLayoutConstraint::activate({
                 firstHeight,
                 first.topAnchor().constraintEqualTo(t.root().topAnchor(), 100),
                 second.topAnchor().constraintEqualTo(first.bottomAnchor(), 10),
                 first.leadingAnchor().constraintEqualTo(t.root().leadingAnchor()),
                 second.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 30),
                 first.widthAnchor().constraintEqualToConstant(300),
                 second.widthAnchor().constraintEqualToConstant(200),
                 second.heightAnchor().constraintEqualToConstant(120),
             });
             // The title hangs on the card alone, so its constraints go along unchanged when the
             // card moves.
             auto& card = *t.add("card", changed ? second : first);
             auto& title = *t.add("title", card, makeLabel("Card"));
             pinEdges(t, title, card, 8);
             title.bottomAnchor().constraintEqualTo(card.bottomAnchor(), -8)->setActive(true);
             pinEdges(t, card, changed ? second : first);
             // Only while the card is inside the first container: this tie lets the card and its
             // title take part in that container's height.
             if (!changed)
                 card.bottomAnchor().constraintEqualTo(first.bottomAnchor())->setActive(true);
         },
         [](Tree& t) {
             auto& card = t.view("card");
             // Adding the card to a new parent takes it off the old one, and its ties to the old
             // container must go with that. Nothing here deactivates them, and the tree built
             // afresh has none.
             t.view("second").addSubview(t.views.at("card"));
             // Only after the move, when the card and its new container are in one branch.
             pinEdges(t, card, t.view("second"));
         }},
        {"a container that keeps its frame moves",
         [](Tree& t, bool changed) {
             // Made and stored by hand, because add would turn off the translation of the frame
             // that this case is about.
             auto container = UIView::make(CGRect::make(changed ? 80 : 50, 200, 200, 100));
             t.root().addSubview(container);
             t.views["container"] = container;
             // Its leading edge is tied to the root and not to the container. Frames are relative
             // to the parent, so the dot goes from 30 - 50 = -20 to 30 - 80 = -50 while staying in
             // place on the screen.
             auto& dot = *t.add("dot", *container);
             NSLayoutConstraint::activate({
                 dot.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 30),
                 dot.topAnchor().constraintEqualTo(container->topAnchor(), 10),
                 dot.widthAnchor().constraintEqualToConstant(10),
                 dot.heightAnchor().constraintEqualToConstant(10),
             });
         },
         [](Tree& t) { t.view("container").setFrame(CGRect::make(80, 200, 200, 100)); }},
        {"scrolled content pinned outside the scroll view",
         [](Tree& t, bool changed) {
             auto scroll = t.add<UIScrollView>("scroll", t.root(), UIScrollView::make());
             pinEdges(t, *scroll, t.root());
             // The visible height of 400 is less than the content's 1000, which leaves 600 points
             // to scroll; the offset of 240 is within that.
             scroll->heightAnchor().constraintEqualToConstant(400)->setActive(true);
             // Tied to all four edges of the scroll view, the content decides the content size.
             // The equal width keeps it from scrolling sideways.
             auto& content = *t.add("content", *scroll);
             pinEdges(t, content, *scroll);
             NSLayoutConstraint::activate({
                 content.bottomAnchor().constraintEqualTo(scroll->bottomAnchor()),
                 content.widthAnchor().constraintEqualTo(scroll->widthAnchor()),
                 content.heightAnchor().constraintEqualToConstant(1000),
             });
             // Outside the scroll view but tied to what scrolls inside it, so scrolling by 240
             // must lift it from 500 to 260. As the offset is not printed, this view is what shows
             // the change.
             auto& marker = *t.add("marker", t.root());
             NSLayoutConstraint::activate({
                 marker.topAnchor().constraintEqualTo(content.topAnchor(), 500),
                 marker.leadingAnchor().constraintEqualTo(t.root().leadingAnchor()),
                 marker.widthAnchor().constraintEqualToConstant(10),
                 marker.heightAnchor().constraintEqualToConstant(10),
             });
             if (changed)
                 scroll->setContentOffset({0, 240});
         },
         [](Tree& t) {
             t.view<UIScrollView>("scroll").setContentOffset({0, 240});
         }},
        {"a view that kept its frame is placed by its constraints",
         [](Tree& t, bool changed) {
             auto& box = *t.add("box", t.root());
             // Undoes what add has just set, for the first state only: there the frame still
             // counts as constraints.
             box.setTranslatesAutoresizingMaskIntoConstraints(!changed);
             box.setFrame(CGRect::make(5, 5, 5, 5));
             // Wishes, so that they do not conflict while the box keeps its frame.
             Constraints placing{
                 box.leadingAnchor().constraintEqualTo(t.root().leadingAnchor(), 70),
                 box.topAnchor().constraintEqualTo(t.root().topAnchor(), 70),
                 box.widthAnchor().constraintEqualToConstant(70),
             };
             // Just below required, so the frame's own constraints win while they exist. Once they
             // are gone nothing opposes these, and the box lies at 70, 70 with a width of 70.
             for (const auto& constraint : placing)
                 constraint->setPriority(999);
             NSLayoutConstraint::activate(placing);
             // Shows that the move reaches the views inside: with the box 70 wide it gets 70 - 2 *
             // 4 = 62.
             auto& inner = *t.add("inner", box);
             pinEdges(t, inner, box, 4);
             inner.heightAnchor().constraintEqualToConstant(30)->setActive(true);
         },
         [](Tree& t) { t.view("box").setTranslatesAutoresizingMaskIntoConstraints(false); }},
        {"a stack's arranged view hidden",
         [](Tree& t, bool changed) {
             auto stack = t.add<UIStackView>("stack", t.root(), UIStackView::make());
             stack->setAxis(UILayoutConstraintAxis::vertical);
             pinEdges(t, *stack, t.root(), 20);
             for (int i = 0; i < 3; ++i) {
                 auto row = UIView::make();
                 // Heights of 30, 40 and 50. With no spacing set, the last row starts at 70, and
                 // at 30 once the middle one is hidden.
                 row->heightAnchor().constraintEqualToConstant(30 + 10 * i)->setActive(true);
                 stack->addArrangedSubview(row);
                 t.views["row" + std::to_string(i)] = row;
             }
             // A hidden view remains a subview and is still printed, so its own frame has to agree
             // between the two trees as well.
             t.view("row1").setHidden(changed);
         },
         [](Tree& t) { t.view("row1").setHidden(true); }},
        {"a stack's arranged view removed and its spacing",
         [](Tree& t, bool changed) {
             auto stack = t.add<UIStackView>("stack", t.root(), UIStackView::make());
             stack->setAxis(UILayoutConstraintAxis::vertical);
             // Rows of 30, 40, 50 and 60 with gaps of 4 take 192 points. Without the last row and
             // with gaps of 12 it is 120 + 24 = 144.
             stack->setSpacing(changed ? 12 : 4);
             pinEdges(t, *stack, t.root(), 20);
             for (int i = 0; i < (changed ? 3 : 4); ++i) {
                 auto row = UIView::make();
                 row->heightAnchor().constraintEqualToConstant(30 + 10 * i)->setActive(true);
                 stack->addArrangedSubview(row);
                 t.views["row" + std::to_string(i)] = row;
             }
         },
         [](Tree& t) {
             // Both changes come before one layout, so the engine has to take them in together.
             t.view<UIStackView>("stack").setSpacing(12);
             // Taking the row off its parent must also end its part in the arrangement, or the
             // stack would keep a gap for it.
             t.view("row3").removeFromSuperview();
         }},
        {"most of the tree removed, as a screen closes",
         [](Tree& t, bool changed) {
             // The part that stays. Its frames must come out the same although nearly everything
             // the engine held beside it goes away.
             auto stack = t.add<UIStackView>("kept", t.root(), UIStackView::make());
             stack->setAxis(UILayoutConstraintAxis::vertical);
             stack->setSpacing(6);
             pinEdges(t, *stack, t.root(), 10);
             for (int i = 0; i < 3; ++i)
                 stack->addArrangedSubview(makeLabel("Kept " + std::to_string(i)));
             // The second state is the kept stack alone, as if the other screen had not been
             // there.
             if (changed)
                 return;
             auto& closing = *t.add("closing", t.root());
             pinEdges(t, closing, t.root(), 200);
             auto rows = UIStackView::make();
             rows->setAxis(UILayoutConstraintAxis::vertical);
             t.add<UIStackView>("rows", closing, rows);
             pinEdges(t, *rows, closing);
             // Far more rows than the three labels that stay, so the removal takes out most of
             // what the engine knows.
             for (int i = 0; i < 150; ++i) {
                 auto row = UIView::make();
                 row->heightAnchor().constraintEqualToConstant(20 + i % 3)->setActive(true);
                 rows->addArrangedSubview(row);
             }
         },
         [](Tree& t) { t.view("closing").removeFromSuperview(); }},
        {"a screen closed, laid out, and another opened in its place",
         [](Tree& t, bool changed) {
             auto stack = t.add<UIStackView>("kept", t.root(), UIStackView::make());
             stack->setAxis(UILayoutConstraintAxis::vertical);
             pinEdges(t, *stack, t.root(), 10);
             stack->addArrangedSubview(makeLabel("Kept"));
             // The two states differ in the name, which is part of the labels' text, and in the
             // row height, so rows left over from the closed screen would show in the frames.
             addScreen(t, changed ? "opened" : "closing", 150, changed ? 24 : 20);
         },
         [](Tree& t) {
             // The engine lets go of most of what it held, and then takes as much again.
             t.view("closing").removeFromSuperview();
             // This layout in between makes the engine settle with the screen gone. Without it the
             // removal and the opening would reach it as one change.
             t.window->layoutIfNeeded();
             addScreen(t, "opened", 150, 24);
         }},
        {"a proportional stack's view grows",
         [](Tree& t, bool changed) {
             auto stack = t.add<UIStackView>("stack", t.root(), UIStackView::make());
             // Widths are shared out in proportion to what the labels ask for, so a wider first
             // label also takes room from the second, whose text stays the same.
             stack->setDistribution(UIStackViewDistribution::fillProportionally);
             pinEdges(t, *stack, t.root());
             stack->addArrangedSubview(makeLabel(changed ? "A much wider label" : "Narrow"));
             stack->addArrangedSubview(makeLabel("Another"));
             // Stored by hand, as the labels went into the stack without add. The change casts it
             // back to a label, which holds because the first arranged view is one.
             t.views["label"] = stack->arrangedSubviews().front();
         },
         [](Tree& t) { t.view<UILabel>("label").setText("A much wider label"); }},
        {"layout margins and the safe area",
         [](Tree& t, bool changed) {
             auto& panel = *t.add("panel", t.root());
             pinEdges(t, panel, t.root());
             panel.heightAnchor().constraintEqualToConstant(300)->setActive(true);
             // Margins are given as top, left, bottom, right. In the second state the inner view
             // starts 30 lower and is 2 * 40 = 80 narrower, though no constraint of its own
             // changes.
             panel.setLayoutMargins(changed ? UIEdgeInsets{30, 40, 30, 40} : UIEdgeInsets{});
             auto& inside = *t.add("inside", panel);
             NSLayoutConstraint::activate({
                 inside.leadingAnchor().constraintEqualTo(
                     panel.layoutMarginsGuide().leadingAnchor()),
                 inside.trailingAnchor().constraintEqualTo(
                     panel.layoutMarginsGuide().trailingAnchor()),
                 inside.topAnchor().constraintEqualTo(panel.layoutMarginsGuide().topAnchor()),
                 inside.heightAnchor().constraintEqualToConstant(20),
             });
             // Stands on the bottom of the safe area, so the controller's extra inset of 50 lifts
             // it by 50.
             auto& footer = *t.add("footer", t.root());
             NSLayoutConstraint::activate({
                 footer.bottomAnchor().constraintEqualTo(
                     t.root().safeAreaLayoutGuide().bottomAnchor()),
                 footer.leadingAnchor().constraintEqualTo(t.root().leadingAnchor()),
                 footer.widthAnchor().constraintEqualToConstant(100),
                 footer.heightAnchor().constraintEqualToConstant(20),
             });
             if (changed)
                 t.controller->setAdditionalSafeAreaInsets({0, 0, 50, 0});
         },
         [](Tree& t) {
             // One change reaches the layout through a view and the other through the controller;
             // both must be noticed in the same pass.
             t.view("panel").setLayoutMargins({30, 40, 30, 40});
             t.controller->setAdditionalSafeAreaInsets({0, 0, 50, 0});
         }},
    };
}

class LayoutChanges : public ::testing::Test {
  protected:
    // Runs after the test body even when an assertion has ended it early, so no constraint or
    // direction leaks into the next test.
    ~LayoutChanges() override {
        for (const auto& constraint : NSLayoutConstraint::activeConstraints())
            constraint->setActive(false);
        UIApplication::shared()->setUserInterfaceLayoutDirection(
            UIUserInterfaceLayoutDirection::leftToRight);
    }
};

// The engine works out again only what a change touches: the tree laid out after the change
// must look as the same tree laid out from nothing.
TEST_F(LayoutChanges, LayingOutAfterAChangeAgreesWithLayingOutFromNothing) {
    for (const auto& change : changes()) {
        SCOPED_TRACE(change.name);
        Tree changed;
        change.build(changed, false);
        changed.window->layoutIfNeeded();
        // Kept for the check that the change had an effect, as the tree itself is about to be
        // altered.
        const std::string before = framesOf(changed.root());
        change.change(changed);
        changed.window->layoutIfNeeded();

        Tree fresh;
        // Goes straight to the second state and is laid out once, so nothing worked out earlier
        // can have a part in its frames.
        change.build(fresh, true);
        fresh.window->layoutIfNeeded();
        EXPECT_EQ(framesOf(changed.root()), framesOf(fresh.root()));
        // Guards the table: a change that moves nothing would pass the comparison above even if
        // the engine ignored it.
        EXPECT_NE(framesOf(changed.root()), before) << "the change moves nothing";

        // Both trees are still alive here, and their constraints would otherwise stay active while
        // the next case is built.
        for (const auto& constraint : NSLayoutConstraint::activeConstraints())
            constraint->setActive(false);
    }
}

TEST_F(LayoutChanges, TheLayoutDirectionTurnsTheWholeTree) {
    Tree tree;
    auto& box = *tree.add("box", tree.root());
    NSLayoutConstraint::activate(
        {box.leadingAnchor().constraintEqualTo(tree.root().leadingAnchor(), 10),
         box.topAnchor().constraintEqualTo(tree.root().topAnchor()),
         box.widthAnchor().constraintEqualToConstant(50),
         box.heightAnchor().constraintEqualToConstant(50)});
    tree.window->layoutIfNeeded();
    EXPECT_EQ(box.frame().origin.x, 10);
    // Set on the shared application, not on this window; the fixture sets it back to left to right
    // afterwards.
    UIApplication::shared()->setUserInterfaceLayoutDirection(
        UIUserInterfaceLayoutDirection::rightToLeft);
    // Marks the root for layout, so that the next line has work to do.
    tree.root().setNeedsLayout();
    tree.window->layoutIfNeeded();
    // Leading now means the right edge: 10 points in from 390 and 50 wide puts the origin at 330.
    EXPECT_EQ(box.frame().origin.x, 390 - 10 - 50);
}

// A column of `rows` labelled rows; the text of the middle one changes.
std::size_t sourcesWorkedOutForOneText(int rows) {
    // A tree of its own for each call, so the counts for different sizes do not mix.
    Tree tree;
    auto stack = tree.add<UIStackView>("stack", tree.root(), UIStackView::make());
    stack->setAxis(UILayoutConstraintAxis::vertical);
    pinEdges(tree, *stack, tree.root());
    std::vector<std::shared_ptr<UILabel>> labels;
    for (int i = 0; i < rows; ++i) {
        auto row = UIView::make();
        auto label = makeLabel("Row " + std::to_string(i));
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        row->addSubview(label);
        pinEdges(tree, *label, *row, 4);
        // Closes the chain from text to row: the row is as tall as its label plus 8, so the rows
        // have heights without a constant.
        label->bottomAnchor().constraintEqualTo(row->bottomAnchor(), -4)->setActive(true);
        stack->addArrangedSubview(row);
        labels.push_back(label);
    }
    tree.window->layoutIfNeeded();
    // The counter keeps growing from layout to layout. Subtracting the count after the first one
    // leaves what the change alone cost.
    const std::size_t before = tree.window->layoutEngine().collectedCount();
    // For 10 rows this is row 5 and for 200 rows row 100, so in both there are rows above and
    // below it.
    labels[std::size_t(rows / 2)]->setText("Another text for the row in the middle");
    tree.window->layoutIfNeeded();
    return tree.window->layoutEngine().collectedCount() - before;
}

// A long-lived window whose screens come and go: its engine's solver names no more than the
// screen it shows, whatever came before it.
TEST_F(LayoutChanges, AWindowWhoseScreensComeAndGoNamesOnlyWhatItShows) {
    Tree tree;
    std::vector<std::uint32_t> names;
    // The same screen each time, so any growth in the count can only come from what earlier rounds
    // left behind.
    for (int opened = 0; opened < 4; ++opened) {
        addScreen(tree, "screen", 150, 20);
        tree.window->layoutIfNeeded();
        names.push_back(tree.window->layoutEngine().solverNames());
        // The tree's map still holds the removed screen until the next round replaces it. The
        // engine must therefore let go because the views left the window, not because they were
        // destroyed.
        tree.view("screen").removeFromSuperview();
        tree.window->layoutIfNeeded();
    }
    // Shows that the count measures something: 150 labelled rows need more than 4 names each. Were
    // it zero, the equalities below would hold for nothing.
    EXPECT_GT(names[0], 600u);
    EXPECT_EQ(names[1], names[0]);
    // Checked again at the last round, to catch a leftover that builds up slowly.
    EXPECT_EQ(names[3], names[0]);
}

TEST_F(LayoutChanges, AChangeIsWorkedOutAlikeInASmallAndALargeTree) {
    const std::size_t small = sourcesWorkedOutForOneText(10);
    const std::size_t large = sourcesWorkedOutForOneText(200);
    // Twenty times the rows and the same work. If the engine went through every row again, the
    // larger tree would cost more.
    EXPECT_EQ(small, large);
    // A ceiling as well, since two counts could be equal and both too high.
    EXPECT_LT(large, 20u);
}

// Counts how often the layout asks a view for its intrinsic size.
template <class Base>
struct MeasureCounted : Base {
    // Works for any base whose intrinsicContentSize is virtual; the override would not compile
    // otherwise. The size itself is the base's, so counting does not alter the layout.
    int measured = 0;
    CGSize intrinsicContentSize() override {
        ++measured;
        return Base::intrinsicContentSize();
    }
};

// A first layout gives every view its size once. Only a text that wraps at its own width is
// measured again once that width is known; the rest keep the size they asked for.
TEST_F(LayoutChanges, OnlyAViewWhoseSizeFollowsItsFrameIsMeasuredAgainAfterItsFrameIsSet) {
    Tree tree;
    auto stack = tree.add<UIStackView>("stack", tree.root(), UIStackView::make());
    stack->setAxis(UILayoutConstraintAxis::vertical);
    pinEdges(tree, *stack, tree.root(), 16);
    // Made with make_shared, because the class's own make would give a plain field that does not
    // count.
    auto field = std::make_shared<MeasureCounted<UITextField>>();
    field->setText("A typed value");
    auto line = std::make_shared<MeasureCounted<UILabel>>();
    line->setText("A title on one line");
    auto image = std::make_shared<MeasureCounted<UIImageView>>();
    // An image of known size, 24 by 24, so there is a size to ask for that does not depend on any
    // text.
    image->setImage(UIImage::make(CGSize{24, 24}));
    auto wrapping = std::make_shared<MeasureCounted<UILabel>>();
    // No limit on lines, which makes this the one view here whose height depends on its width.
    wrapping->setNumberOfLines(0);
    wrapping->setText(
        "Words enough to wrap over several lines of a label that is as wide as the "
        "window less its margins, so its height follows its width");
    // The list's type turns the four different pointers into pointers to UIView, so that one loop
    // can add them.
    for (const std::shared_ptr<UIView>& view :
         std::initializer_list<std::shared_ptr<UIView>>{field, line, image, wrapping})
        stack->addArrangedSubview(view);
    tree.window->layoutIfNeeded();

    // Exactly one: zero would mean that the view was not asked at all, and two that it was
    // measured again for nothing.
    EXPECT_EQ(field->measured, 1);
    EXPECT_EQ(line->measured, 1);
    EXPECT_EQ(image->measured, 1);
    // At least one measure before the width is known and one after. The exact number is left open.
    EXPECT_GE(wrapping->measured, 2);
    // The wrapping text took the height of its laid-out width.
    EXPECT_EQ(wrapping->frame().size.width, 390 - 32);
    // Taller than two single lines, which a height measured on one unwrapped line could not be.
    EXPECT_GT(wrapping->frame().size.height, 2 * line->frame().size.height);
}

}  // namespace
