/*
 * Checks how container cells turn a widget's state into the arranged subviews of a vertical stack:
 * an optional title row first, then a cell per child, with variants for groups and addresses. A
 * test builds a widget tree through the engine, makes the cell with a recording factory, drains
 * the engine and then reads the stack, the label and the constraints. Later states go in through
 * publish, and the factory's record and the view pointers then tell a rebuilt view from a kept
 * one. Small helpers reduce a stack to short names, so a whole layout can be compared in one
 * expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "LoopbackServer/TemporaryDirectory.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "Platform/UIKit/UIImage.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITextView.h"
#include "VeltraMobileClient/Tests/Form/FormTestSupport.h"
#include "VeltraMobileClient/Tests/Theme/ClientTestSupport.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAdditionalInfoView.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormAddressCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormContainerCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormGroupCell.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/RichTextValueView.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"

namespace {

using namespace form_test;

// Adapts the global function, which takes a pointer, so tests can pass a dereferenced view. The
// leading :: names that global function rather than this overload.
std::vector<std::shared_ptr<NSLayoutConstraint>> constraintsOf(const UIView& view) {
    return ::constraintsOf(&view);
}

// The title row is recognised by content, not by type: it is the view that has the cell's own
// label, compared by pointer, as a direct subview. A label nested deeper would not count.
bool holdsLabel(const UIView& view, const FormContainerCell& cell) {
    const auto& subviews = view.subviews();
    return std::find(subviews.begin(), subviews.end(), cell.label()) != subviews.end();
}

// "header" for the title row, the identifier for a child's cell, "view" for anything else.
std::vector<std::string> arranged(const FormContainerCell& cell) {
    std::vector<std::string> names;
    for (const auto& view : cell.stackView()->arrangedSubviews()) {
        // A titled cell with children 2 and 3 gives {"header", "qx-cell-2", "qx-cell-3"}. Since
        // "view" stands for anything unrecognised, a test that expects one has to check its
        // contents separately.
        if (holdsLabel(*view, cell))
            names.push_back("header");
        else if (const auto* named = dynamic_cast<const NamedCell*>(view.get()))
            names.push_back(named->name);
        else
            names.push_back("view");
    }
    return names;
}

// Looks at the front of the stack alone, so null means either an empty stack or a first view that
// is not the title row. Callers must check before dereferencing.
std::shared_ptr<UIView> header(const FormContainerCell& cell) {
    const auto views = cell.stackView()->arrangedSubviews();
    return !views.empty() && holdsLabel(*views.front(), cell) ? views.front() : nullptr;
}

// A container cell whose class keeps its images in another bundle.
class BundledContainerCell : public FormContainerCell {
  public:
    using FormContainerCell::FormContainerCell;
    // Construction and start() are separate steps because a base constructor cannot reach the
    // override of resourceBundle(). The bundle is stored in between, so whatever start() triggers
    // already sees the given one.
    static std::shared_ptr<BundledContainerCell> make(
        const std::shared_ptr<OrvaneContainerWidget>& widget,
        std::shared_ptr<FormCellFactory> factory, std::shared_ptr<Bundle> bundle) {
        auto cell = std::make_shared<BundledContainerCell>(widget, std::move(factory));
        cell->bundle_ = std::move(bundle);
        cell->start();
        return cell;
    }
    // Null until make() has stored the bundle, so cells of this class should come from make() and
    // not straight from the inherited constructor.
    std::shared_ptr<Bundle> resourceBundle() const override { return bundle_; }

  private:
    std::shared_ptr<Bundle> bundle_;
};

// GoogleTest builds a new fixture for each test, so the factory's record starts empty there.
// Within one test it accumulates, which is why the table-driven tests that compare it clear it per
// case.
class FormContainerCellTest : public ::testing::Test {
  protected:
    // Runs after the members below are built and before the test body, so the client bundle is
    // registered before a test makes its first cell.
    void SetUp() override { registerClientBundle(); }

    FormEngine engine;
    FormScreenInDrawer form;
    // The same object as the one in form, typed for reading its record. It must stay declared
    // after form, because members are initialised in declaration order.
    std::shared_ptr<RecordingFactory> factory = form.factory;
};

TEST_F(FormContainerCellTest, MakesAVerticalStackPinnedToTheCellAndAMultiLineTitle) {
    auto widget = engine.makeWidget<OrvaneViewWidget>(
        engine.containerTree(1, engine.viewState({2}, "qxTitle", true), {2}));
    auto cell = FormContainerCell::make(widget, factory);
    // Cells are read only after this drain. Expectations that follow a later publish() come
    // directly after it, with no second drain.
    engine.drain();

    EXPECT_EQ(cell->stackView()->superview(), cell);
    EXPECT_EQ(cell->stackView()->axis(), UILayoutConstraintAxis::vertical);
    EXPECT_EQ(cell->stackView()->distribution(), UIStackViewDistribution::fill);
    const auto edges = constraintsOf(*cell->stackView());
    ASSERT_EQ(edges.size(), 4u);
    // Zero constants mean the stack adds no margin of its own; the 16 and 8 point insets belong to
    // the title row inside it.
    for (const auto& edge : edges) {
        EXPECT_EQ(edge->secondItem(), cell.get());
        EXPECT_EQ(edge->constant(), 0);
    }
    // In UIKit, zero lines means no limit, so a long title wraps instead of being cut off.
    EXPECT_EQ(cell->label()->numberOfLines(), 0);
    EXPECT_TRUE(cell->label()->adjustsFontForContentSizeCategory());
    EXPECT_EQ(cell->label()->text(), "qxTitle");
    const auto theme = MobileTheme::current();
    ASSERT_NE(cell->label()->font(), nullptr);
    // Name and size are compared rather than the font pointer, so a separate font object with the
    // same values passes as well.
    EXPECT_EQ(cell->label()->font()->fontName(),
              theme->form.tertiaryHeaderStaticTextFont->fontName());
    EXPECT_EQ(cell->label()->font()->pointSize(),
              theme->form.tertiaryHeaderStaticTextFont->pointSize());
    EXPECT_EQ(cell->label()->textColor(), theme->form.staticHeaderColor);
    EXPECT_EQ(cell->renderedChildren(), engine.ids({2}));
}

// An empty title stands for "no title row": the cell's title and the label's text are then both
// expected to be nullopt, not an empty string.
struct HeaderCase {
    const char* name;
    WidgetStatePtr state;
    std::vector<std::string> expected;
    std::optional<std::string> title;
};

// Three conditions must hold together: a view, a label that is shown, and text in it. Each of the
// last three cases breaks one of them; the region has the text "qxRegion" and still gets no row.
TEST_F(FormContainerCellTest, OnlyAViewThatShowsANonEmptyLabelHasATitleRow) {
    const HeaderCase cases[] = {
        {"shown label",
         engine.viewState({2, 3}, "qxTitle", true),
         {"header", "qx-cell-2", "qx-cell-3"},
         "qxTitle"},
        {"hidden label",
         engine.viewState({2, 3}, "qxTitle", false),
         {"qx-cell-2", "qx-cell-3"},
         std::nullopt},
        {"empty label",
         engine.viewState({2, 3}, "", true),
         {"qx-cell-2", "qx-cell-3"},
         std::nullopt},
        {"region",
         engine.regionState({2, 3}, "qxRegion"),
         {"qx-cell-2", "qx-cell-3"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure inside the loop, which would otherwise report just
        // the shared line.
        SCOPED_TRACE(c.name);
        auto widget =
            engine.makeWidget<OrvaneContainerWidget>(engine.containerTree(1, c.state, {2, 3}));
        auto cell = FormContainerCell::make(widget, factory);
        engine.drain();
        EXPECT_EQ(arranged(*cell), c.expected);
        EXPECT_EQ(cell->title(), c.title);
        EXPECT_EQ(cell->label()->text(), c.title);
        // None of these states carries help text, and that text is what brings the icon, as
        // makeInfoRow shows.
        EXPECT_EQ(cell->additionalInfoIcon(), nullptr);
    }
}

TEST_F(FormContainerCellTest, TheTitleRowInsetsTheLabel) {
    auto widget = engine.makeWidget<OrvaneViewWidget>(
        engine.containerTree(1, engine.viewState({}, "qxTitle", true), {}));
    auto cell = FormContainerCell::make(widget, factory);
    engine.drain();
    const auto row = header(*cell);
    ASSERT_NE(row, nullptr);
    // A row without help text must not react to taps, so it has no recogniser at all.
    EXPECT_TRUE(row->gestureRecognizers().empty());
    const auto constraints = constraintsOf(*cell->label());
    ASSERT_EQ(constraints.size(), 4u);
    // The order matters as well as the values, because checkIconWrapper relies on the trailing
    // constraint being at index 0. Trailing and bottom are negative since they move inwards from
    // the row's far edges: in a row 320 wide the label spans 16 to 304.
    const std::pair<NSLayoutAttribute, CGFloat> expected[] = {{NSLayoutAttribute::trailing, -16},
                                                              {NSLayoutAttribute::leading, 16},
                                                              {NSLayoutAttribute::top, 8},
                                                              {NSLayoutAttribute::bottom, -8}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(constraints[i]->firstAttribute(), expected[i].first);
        EXPECT_EQ(constraints[i]->secondItem(), row.get());
        EXPECT_EQ(constraints[i]->constant(), expected[i].second);
        EXPECT_EQ(constraints[i]->priority(), UILayoutPriorityRequired);
    }
}

// The wrapper with its image view; checks the sizes and places and returns the image view.
std::shared_ptr<UIImageView> checkIconWrapper(const FormContainerCell& cell, const UIView& row) {
    const auto wrapper = cell.additionalInfoIcon();
    // The checks here are EXPECT with a manual return, because GoogleTest's ASSERT macros need a
    // function that returns void. A null result tells the caller that the row is not usable.
    EXPECT_NE(wrapper, nullptr);
    if (!wrapper)
        return nullptr;
    EXPECT_EQ(wrapper->superview().get(), &row);
    const auto placed = constraintsOf(*wrapper);
    EXPECT_EQ(placed.size(), 5u);
    if (placed.size() != 5u)
        return nullptr;
    // The constraints are read by index, so their order is part of what is checked. In a row 320
    // wide, the trailing inset of 16 and the width of 44 put the wrapper at 260 to 304.
    EXPECT_EQ(placed[0]->firstAttribute(), NSLayoutAttribute::centerY);
    EXPECT_EQ(placed[0]->secondItem(), &row);
    EXPECT_EQ(placed[1]->firstAttribute(), NSLayoutAttribute::trailing);
    EXPECT_EQ(placed[1]->secondItem(), &row);
    EXPECT_EQ(placed[1]->constant(), -16);
    EXPECT_EQ(placed[2]->firstAttribute(), NSLayoutAttribute::leading);
    EXPECT_EQ(placed[2]->secondItem(), cell.label().get());
    EXPECT_EQ(placed[2]->secondAttribute(), NSLayoutAttribute::trailing);
    EXPECT_EQ(placed[3]->firstAttribute(), NSLayoutAttribute::width);
    EXPECT_EQ(placed[3]->constant(), 44);
    EXPECT_EQ(placed[4]->firstAttribute(), NSLayoutAttribute::height);
    EXPECT_EQ(placed[4]->constant(), 44);
    // The label gives way, so it ends where the wrapper begins.
    EXPECT_LT(constraintsOf(*cell.label())[0]->priority(), UILayoutPriorityRequired);

    EXPECT_EQ(wrapper->subviews().size(), 1u);
    auto imageView = std::dynamic_pointer_cast<UIImageView>(wrapper->subviews().front());
    EXPECT_NE(imageView, nullptr);
    if (!imageView)
        return nullptr;
    const auto sized = constraintsOf(*imageView);
    EXPECT_EQ(sized.size(), 4u);
    if (sized.size() == 4u) {
        EXPECT_EQ(sized[0]->firstAttribute(), NSLayoutAttribute::centerX);
        EXPECT_EQ(sized[1]->firstAttribute(), NSLayoutAttribute::centerY);
        EXPECT_EQ(sized[0]->secondItem(), wrapper.get());
        // An 18 point image centred in the 44 point wrapper leaves 13 points on each side, so the
        // wrapper's size does not come from the image.
        EXPECT_EQ(sized[2]->constant(), 18);
        EXPECT_EQ(sized[3]->constant(), 18);
    }
    return imageView;
}

// Returns null when the row has no recogniser or the first one is not a tap. The raw pointer is
// owned by the row and is valid only while the row keeps the recogniser.
UITapGestureRecognizer* tapOf(const UIView& row) {
    EXPECT_EQ(row.gestureRecognizers().size(), 1u);
    return row.gestureRecognizers().empty()
               ? nullptr
               : dynamic_cast<UITapGestureRecognizer*>(row.gestureRecognizers().front().get());
}

// A view's cell whose title row has the information icon, linked to a form screen.
struct InfoRow {
    std::shared_ptr<OrvaneViewWidget> widget;  // the engine's, outliving the cell
    std::shared_ptr<FormContainerCell> cell;
    std::shared_ptr<FormViewController> screen;
    std::shared_ptr<UIImageView> imageView;  // null when the row is not as it should be
};

// Without a bundle this makes a plain FormContainerCell; with one, a BundledContainerCell that
// looks for its images there. The "qxHelp" text in the state is what gives the row its icon and
// its tap.
InfoRow makeInfoRow(FormEngine& engine, const FormScreenInDrawer& form,
                    std::optional<std::shared_ptr<Bundle>> bundle = std::nullopt) {
    InfoRow info;
    info.screen = form.screen;
    const std::shared_ptr<FormCellFactory> factory = form.factory;
    info.widget = engine.makeWidget<OrvaneViewWidget>(
        engine.containerTree(1, engine.viewState({2}, "qxTitle", true, "qxHelp"), {2}));
    info.cell = bundle ? BundledContainerCell::make(info.widget, std::move(factory), *bundle)
                       : FormContainerCell::make(info.widget, std::move(factory));
    engine.drain();
    // The screen is linked after the cell has been made and drained, so the tap has to work with a
    // screen that arrives late.
    info.cell->setFormViewController(info.screen);
    if (const auto row = header(*info.cell))
        info.imageView = checkIconWrapper(*info.cell, *row);
    return info;
}

// A tap anywhere on the title row shows the text below the icon.
void expectTapShowsTheInformation(const InfoRow& info) {
    // Callers must first assert that imageView is set. It is non-null only when header() found the
    // row, which makes this dereference valid.
    auto* tap = tapOf(*header(*info.cell));
    ASSERT_NE(tap, nullptr);
    EXPECT_TRUE(tap->tap());
    const auto& popup = info.screen->additionalInfoPopup();
    ASSERT_NE(popup.activeView(), nullptr);
    EXPECT_EQ(popup.richTextView()->value(), "qxHelp");
}

TEST_F(FormContainerCellTest, AdditionalInformationPutsTheTintedIconAtTheTrailingSide) {
    const auto info = makeInfoRow(engine, form);
    ASSERT_NE(info.imageView, nullptr);
    const auto image = info.imageView->image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->name(), "icon_info");
    ASSERT_NE(image->bitmap(), nullptr);
    // An opaque pixel of the icon takes the input's text colour.
    const auto& colour = MobileTheme::current()->formField.input.textColor;
    const auto& bitmap = *image->bitmap();
    // Samples the middle column three fifths of the way down, for example (10, 12) in a 20 by 20
    // bitmap. Multiplying before dividing matters, because 3 / 5 alone is 0 in integer arithmetic.
    const UIImagePixel& stem = bitmap.at(bitmap.width / 2, bitmap.height * 3 / 5);
    EXPECT_EQ(stem.alpha, 255);
    // Colour components run from 0 to 1 and pixels from 0 to 255. The tolerance of 1 absorbs
    // rounding: 0.5 gives 127.5, so 127 and 128 both pass.
    EXPECT_NEAR(stem.red, colour.components()[0] * 255, 1);
    EXPECT_NEAR(stem.green, colour.components()[1] * 255, 1);
    EXPECT_NEAR(stem.blue, colour.components()[2] * 255, 1);
    expectTapShowsTheInformation(info);
}

TEST_F(FormContainerCellTest, AMissingIconImageStillGivesTheWrapperItsSizeAndTheTap) {
    // An empty folder serves as a bundle without the icon. It is declared before the cell, so it
    // is destroyed after it.
    TemporaryDirectory folder("qx-bundle");
    const auto info = makeInfoRow(engine, form, Bundle::make(folder.path()));
    ASSERT_NE(info.imageView, nullptr);
    // The image view must exist even though its image is null; makeInfoRow has already checked the
    // sizes of both it and the wrapper.
    EXPECT_EQ(info.imageView->image(), nullptr);
    expectTapShowsTheInformation(info);
}

TEST_F(FormContainerCellTest, TheTapShowsNothingWithoutScreenOrInformation) {
    auto widget = engine.makeWidget<OrvaneViewWidget>(
        engine.containerTree(1, engine.viewState({}, "qxTitle", true, "qxHelp"), {}));
    auto cell = FormContainerCell::make(widget, factory);
    engine.drain();
    cell->setFormViewController(form.screen);
    // The information went away after the row was built: the popup has nothing to show.
    engine.publish(widget, engine.viewState({}, "qxTitle", true));
    // Calls the handler directly, without the recogniser, so the result depends on the handler's
    // own conditions.
    cell->handleTap();
    EXPECT_EQ(form.screen->additionalInfoPopup().activeView(), nullptr);

    // The information is put back first, so that the missing screen is the one reason left for the
    // popup to stay closed.
    engine.publish(widget, engine.viewState({}, "qxTitle", true, "qxHelp"));
    cell->setFormViewController({});
    cell->handleTap();  // the screen is gone
    EXPECT_EQ(form.screen->additionalInfoPopup().activeView(), nullptr);
}

struct RenderCase {
    const char* name;
    // The widget's states: the first, one with the same children and other fields, a reordering.
    WidgetStatePtr first, sameChildren, reordered;
};

TEST_F(FormContainerCellTest, SameChildrenRenderOnceAndAReorderRendersAgain) {
    const RenderCase cases[] = {
        {"group", engine.groupState({2, 3}, true, "qxHeading"),
         engine.groupState({2, 3}, true, "qxOtherHeading", "qxInstructions"),
         engine.groupState({3, 2}, true, "qxOtherHeading")},
        {"view", engine.viewState({2, 3}, "qxHeading", true),
         engine.viewState({2, 3}, "qxOtherHeading", true, "qxHelp"),
         engine.viewState({3, 2}, "qxOtherHeading", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's factory; without this the second case would start with the
        // ids recorded by the first.
        factory->made.clear();
        auto widget =
            engine.makeWidget<OrvaneContainerWidget>(engine.containerTree(1, c.first, {2, 3}));
        // The cast is null for the view case, and that picks which kind of cell is made below.
        auto group = std::dynamic_pointer_cast<OrvaneGroupWidget>(widget);
        std::shared_ptr<FormContainerCell> cell =
            group ? FormGroupCell::make(group, factory) : FormContainerCell::make(widget, factory);
        engine.drain();
        EXPECT_EQ(factory->made, engine.ids({2, 3}));
        const auto first = cell->stackView()->arrangedSubviews();

        // Other fields change, the children stay: nothing is rebuilt, the title row included.
        engine.publish(widget, c.sameChildren);
        EXPECT_EQ(factory->made, engine.ids({2, 3}));
        // This compares shared pointers, so it passes only if the very same view objects are still
        // in place, in the same order.
        EXPECT_EQ(cell->stackView()->arrangedSubviews(), first);

        engine.publish(widget, c.reordered);
        // The record only grows: {2, 3} from the first rendering, then {3, 2} from the reorder.
        // Both children get new cells although their ids were already known, so order counts as a
        // change.
        EXPECT_EQ(factory->made, engine.ids({2, 3, 3, 2}));
        EXPECT_EQ(arranged(*cell), (std::vector<std::string>{"header", "qx-cell-3", "qx-cell-2"}));
        EXPECT_EQ(cell->renderedChildren(), engine.ids({3, 2}));
        // The title was set when the cell was made.
        EXPECT_EQ(cell->label()->text(), "qxHeading");
    }
}

TEST_F(FormContainerCellTest, ARenderingRemovesThePreviousViewsAndTheConstraintsTheyHold) {
    auto widget = engine.makeWidget<OrvaneViewWidget>(
        engine.containerTree(1, engine.viewState({2, 3}, "qxTitle", true, "qxHelp"), {2, 3}));
    auto cell = FormContainerCell::make(widget, factory);
    engine.drain();
    const auto oldViews = cell->stackView()->arrangedSubviews();
    const auto oldRow = header(*cell);
    ASSERT_NE(oldRow, nullptr);
    const auto oldWrapper = cell->additionalInfoIcon();
    // Held by the row: the label's constraints and the wrapper's place; held by each cell: the tie
    // between its subviews, which names neither the cell nor the row.
    std::vector<std::shared_ptr<NSLayoutConstraint>> held = constraintsOf(*cell->label());
    const auto placed = constraintsOf(*oldWrapper);
    // Takes the first three of the wrapper's five constraints: centre, trailing and leading, which
    // tie it to the row and the label. Its width and height concern the wrapper alone and are left
    // out.
    held.insert(held.end(), placed.begin(), placed.begin() + 3);
    held.insert(held.end(), factory->ties.begin(), factory->ties.end());
    // Four constraints of the label, three of the wrapper and one tie for each of the two child
    // cells make nine.
    ASSERT_EQ(held.size(), 9u);
    // They must be active beforehand, or finding them inactive after the new rendering would prove
    // nothing.
    for (const auto& constraint : held)
        ASSERT_TRUE(constraint->isActive()) << constraint->description();

    engine.publish(widget, engine.viewState({3, 2}, "qxTitle", true, "qxHelp"));
    for (const auto& view : oldViews) {
        EXPECT_EQ(view->superview(), nullptr);
        EXPECT_EQ(std::count(cell->stackView()->subviews().begin(),
                             cell->stackView()->subviews().end(), view),
                  0);
    }
    for (const auto& constraint : held)
        EXPECT_FALSE(constraint->isActive()) << constraint->description();
    // The new row holds the label and the icon afresh.
    const auto newRow = header(*cell);
    ASSERT_NE(newRow, nullptr);
    EXPECT_NE(newRow, oldRow);
    EXPECT_NE(cell->additionalInfoIcon(), oldWrapper);
    // The label is reused in the new row, so exactly four means that the old row's constraints no
    // longer apply to it and were not added to.
    EXPECT_EQ(constraintsOf(*cell->label()).size(), 4u);
    EXPECT_EQ(cell->stackView()->subviews().size(), 3u);
    // Ties 0 and 1 belong to the removed cells and were checked above; 2 and 3 come from the new
    // ones.
    ASSERT_EQ(factory->ties.size(), 4u);
    EXPECT_TRUE(factory->ties[2]->isActive());
    EXPECT_TRUE(factory->ties[3]->isActive());
}

TEST_F(FormContainerCellTest, ACellReleasedWhileTheWidgetLivesIsNeverCalled) {
    auto widget = engine.makeWidget<OrvaneViewWidget>(
        engine.containerTree(1, engine.viewState({2, 3}), {2, 3}));
    auto cell = FormContainerCell::make(widget, factory);
    engine.drain();
    std::weak_ptr<FormContainerCell> released = cell;
    cell.reset();
    EXPECT_TRUE(released.expired());  // the widget's callback does not keep it

    // A reorder makes a living cell render again, so an unchanged factory record shows that
    // nothing reacted on behalf of the released one.
    engine.publish(widget, engine.viewState({3, 2}));
    EXPECT_EQ(factory->made, engine.ids({2, 3}));
}

// An empty lineConfig means that the state carries no line configuration, which differs from the
// explicit "single" and "multiple".
struct AddressCase {
    const char* name;
    bool readOnly;
    std::optional<std::string> lineConfig;
    bool showLabel;
    bool singleLine;
    std::vector<std::string> expected;
};

// The one-line form needs both a read-only address and the "single" configuration. Either one
// alone gives the usual layout of title row and child cells.
TEST_F(FormContainerCellTest, AReadOnlySingleLineAddressShowsOneLine) {
    const AddressCase cases[] = {
        {"read-only single", true, "single", true, true, {"view"}},
        {"editable single", false, "single", true, false, {"header", "qx-cell-2", "qx-cell-3"}},
        {"read-only without configuration",
         true,
         std::nullopt,
         true,
         false,
         {"header", "qx-cell-2", "qx-cell-3"}},
        {"read-only multiple", true, "multiple", true, false, {"header", "qx-cell-2", "qx-cell-3"}},
        {"hidden label", false, std::nullopt, false, false, {"qx-cell-2", "qx-cell-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        factory->made.clear();
        auto widget = engine.makeWidget<OrvaneAddressWidget>(engine.containerTree(
            1,
            engine.addressState({2, 3}, c.readOnly, c.lineConfig, "qxAddress", c.showLabel, "A, B"),
            {2, 3}));
        auto cell = FormAddressCell::make(widget, factory);
        engine.drain();
        EXPECT_EQ(cell->isSingleLine(), c.singleLine);
        EXPECT_EQ(arranged(*cell), c.expected);
        // A single-line cell still asks to be rendered right after rendering. Its text comes from
        // the address and not from child cells, so comparing child ids could not reveal a change.
        EXPECT_EQ(cell->needsRender(), c.singleLine);
        if (c.singleLine) {
            EXPECT_TRUE(factory->made.empty());
            EXPECT_EQ(cell->childIds(), std::nullopt);
            EXPECT_EQ(cell->renderedChildren(), std::nullopt);
        } else {
            EXPECT_EQ(factory->made, engine.ids({2, 3}));
            EXPECT_EQ(cell->renderedChildren(), engine.ids({2, 3}));
        }
    }
}

// Collects text depth first, a view's own before that of its subviews, so the result follows
// subview order. A label counts once its text is set, even if empty, whereas an empty text view is
// skipped.
std::vector<std::string> labelTexts(const UIView& view) {
    std::vector<std::string> texts;
    if (const auto* label = dynamic_cast<const UILabel*>(&view); label && label->text())
        texts.push_back(*label->text());
    if (const auto* text = dynamic_cast<const UITextView*>(&view); text && !text->text().empty())
        texts.push_back(text->text());
    if (const auto* rich = dynamic_cast<const RichTextValueView*>(&view))
        texts.push_back(rich->richTextView()->value());
    for (const auto& child : view.subviews()) {
        const auto inner = labelTexts(*child);
        texts.insert(texts.end(), inner.begin(), inner.end());
    }
    return texts;
}

TEST_F(FormContainerCellTest, TheSingleLineIsRebuiltAtEveryChange) {
    auto widget = engine.makeWidget<OrvaneAddressWidget>(engine.containerTree(
        1, engine.addressState({2}, true, "single", "qxAddress", true, "Main St 1, Town"), {2}));
    auto cell = FormAddressCell::make(widget, factory);
    engine.drain();
    const auto first = cell->stackView()->arrangedSubviews();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(labelTexts(*first[0]), (std::vector<std::string>{"qxAddress", "Main St 1, Town"}));
    // 16 points inside the cell on every side.
    const auto line = first[0]->subviews().front();
    // Insets on opposite sides have opposite signs, as 16 and -16 do in the title row, so only
    // their size is compared.
    for (const auto& constraint : constraintsOf(*line))
        EXPECT_EQ(std::abs(constraint->constant()), 16);

    // The child list stays {2} and only the address text differs. An ordinary container would keep
    // its views here; the single line has to be a new view with the new text.
    engine.publish(widget,
                   engine.addressState({2}, true, "single", "qxAddress", true, "Side St 2, Town"));
    const auto second = cell->stackView()->arrangedSubviews();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NE(second[0], first[0]);
    EXPECT_EQ(labelTexts(*second[0]), (std::vector<std::string>{"qxAddress", "Side St 2, Town"}));

    // Editable again: the line fields come back under the title.
    engine.publish(widget,
                   engine.addressState({2}, false, "single", "qxAddress", true, "Side St 2, Town"));
    EXPECT_EQ(arranged(*cell), (std::vector<std::string>{"header", "qx-cell-2"}));
}

// The instructions depend on the heading: with showHeading false, neither is expected, even though
// the instructions have text.
struct GroupCase {
    const char* name;
    bool showHeading;
    const char* instructions;
    std::vector<std::string> expected;
};

TEST_F(FormContainerCellTest, AGroupShowsItsHeadingThenItsInstructions) {
    const GroupCase cases[] = {
        {"heading and instructions",
         true,
         "qxInstructions",
         {"header", "instructions", "qx-cell-2", "qx-cell-3"}},
        {"heading alone", true, "", {"header", "qx-cell-2", "qx-cell-3"}},
        {"no heading", false, "qxInstructions", {"qx-cell-2", "qx-cell-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto widget = engine.makeWidget<OrvaneGroupWidget>(engine.containerTree(
            1, engine.groupState({2, 3}, c.showHeading, "qxHeading", c.instructions), {2, 3}));
        auto cell = FormGroupCell::make(widget, factory);
        engine.drain();
        auto names = arranged(*cell);
        // arranged() has no name of its own for the instructions and reports "view", so it is
        // renamed here to make the expected lists readable. The texts are checked further down.
        for (auto& name : names) {
            if (name == "view")
                name = "instructions";
        }
        EXPECT_EQ(names, c.expected);
        EXPECT_EQ(cell->headerView() != nullptr, c.showHeading);
        // The size is tested first, so that index 1 is read only when it exists. The instructions
        // can stand only at index 1, directly below the heading.
        if (c.expected.size() > 1 && c.expected[1] == "instructions") {
            EXPECT_EQ(labelTexts(*cell->stackView()->arrangedSubviews()[1]),
                      std::vector<std::string>{c.instructions});
        }
    }
}

// Unlike a view, whose empty label gives no title row and a nullopt title, a group that shows its
// heading keeps the row and has "" as its title, even without children.
TEST_F(FormContainerCellTest, AGroupIsTitledByItsHeadingEvenWhenEmpty) {
    auto widget = engine.makeWidget<OrvaneGroupWidget>(
        engine.containerTree(1, engine.groupState({}, true, ""), {}));
    auto cell = FormGroupCell::make(widget, factory);
    engine.drain();
    EXPECT_EQ(cell->title(), "");
    EXPECT_EQ(arranged(*cell), std::vector<std::string>{"header"});
}

}  // namespace
