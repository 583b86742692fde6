/*
 * Shows the parts of a case as stacked views and reports how tall they are. Gadgets make their own
 * views, the stack arranges them, and a change in the stack's frame becomes a content height that
 * is passed to the delegate. The assignments screen fills the same stack with a collapsible header
 * and a card, whose collapsed state is kept in the user defaults. An assignment row is built from
 * its data once and forwards taps to the actions that came with it.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseDetails.h"

#include "Platform/Foundation/UserDefaults.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/UserDetailsController.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/PlaceholderViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/Application/VKAApplication.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"
#include "VeltraMobileSDK/Sources/Core/VKTLocalization.h"

// The stack exists before the view is loaded, so gadgets can be set at any time; viewDidLoad only
// puts it on screen.
CaseDetailsViewController::CaseDetailsViewController() : gadgetsStack_(UIStackView::make()) {
    gadgetsStack_->setAxis(UILayoutConstraintAxis::vertical);
    gadgetsStack_->setAlignment(UIStackViewAlignment::fill);
    gadgetsStack_->setDistribution(UIStackViewDistribution::equalSpacing);
    gadgetsStack_->setSpacing(16);
}

void CaseDetailsViewController::viewDidLoad() {
    OrvaneViewController::viewDidLoad();
    const auto& review = MobileTheme::current()->caseReview;
    view()->setBackgroundColor(UIColor::clearColor());
    gadgetsStack_->setBackgroundColor(review.cardBackgroundColor);
    gadgetsStack_->layer().cornerRadius = review.cardCornerRadius;
    // Nothing pins the bottom: the stack's height comes from its content alone, and that is the
    // height stackBoundsChanged measures.
    auto& root = *view();
    ::addSubview(root, gadgetsStack_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::top, margin),
                  Constraint::equal(NSLayoutAttribute::leading, margin),
                  Constraint::equal(NSLayoutAttribute::trailing, -margin),
                  Constraint::equal(NSLayoutAttribute::width,
                                    anchorOf(root, NSLayoutAttribute::width), -2 * margin)});
    // The controller holds the observation and the observation holds this closure, so a strong
    // reference would keep the controller alive for good.
    std::weak_ptr<CaseDetailsViewController> weak =
        std::static_pointer_cast<CaseDetailsViewController>(shared_from_this());
    heightObservation_ = gadgetsStack_->observeFrame([weak] {
        if (auto self = weak.lock())
            self->stackBoundsChanged();
    });
}

void CaseDetailsViewController::stackBoundsChanged() {
    const CGFloat height = gadgetsStack_->frame().size.height;
    // Changes only: a move of the stack leaves its height as it was.
    if (height == lastStackHeight_)
        return;
    // Stored before the delegate is told, so a layout that the report sets off finds the height
    // unchanged and stops.
    lastStackHeight_ = height;
    // Adds the margin above the stack. An empty stack counts as 0, not as a bare margin, so it
    // takes up no space.
    contentHeight_ = height == 0 ? 0 : height + margin;
    if (auto delegate = caseChildDelegate())
        delegate->caseChildControllerDidChangeContentHeight(*this);
}

// Taking a view out of the arrangement leaves it a subview in UIKit, so it must also be removed
// from its superview or it would stay visible.
void CaseDetailsViewController::clearGadgets() {
    for (const auto& view : gadgetsStack_->arrangedSubviews()) {
        gadgetsStack_->removeArrangedSubview(view);
        view->removeFromSuperview();
    }
    itemCount_ = 0;
}

// Replaces what was shown. The count covers the items of Details gadgets only: two of them with 3
// and 4 items beside a gadget of another kind give 7. Clearing first resets it, otherwise repeated
// calls would add up.
void CaseDetailsViewController::setGadgets(const CaseViewGadgets& gadgets) {
    clearGadgets();
    std::vector<std::shared_ptr<UIView>> views;
    for (const auto& gadget : gadgets) {
        if (const auto* details = dynamic_cast<const CaseViewGadget::Details*>(gadget.get()))
            itemCount_ += details->items.size();
        views.push_back(gadget->makeView());
    }
    for (const auto& view : views)
        gadgetsStack_->addArrangedSubview(view);
    // Asking for the view would load it, so a controller not yet on screen is left alone; its
    // first layout covers the new views.
    if (isViewLoaded())
        view()->setNeedsLayout();
}

// Showing it twice keeps the one already there. The steps follow UIKit's containment order: add
// the child, add its view, then tell it that it has moved.
void CaseDetailsViewController::showPlaceholder() {
    if (placeholder_)
        return;
    placeholder_ = PlaceholderViewController::make();
    addChild(placeholder_);
    ::addSubview(*view(), placeholder_->view(), {}, {}, Constraint::allEdges());
    placeholder_->didMove(std::static_pointer_cast<UIViewController>(shared_from_this()));
}

// Undoes showPlaceholder in the opposite order, with the child told before it leaves. The pointer
// is cleared so that a later call can make a new placeholder.
void CaseDetailsViewController::removePlaceholder() {
    if (!placeholder_)
        return;
    placeholder_->willMove(nullptr);
    placeholder_->view()->removeFromSuperview();
    placeholder_->removeFromParent();
    placeholder_ = nullptr;
    setNeedsStatusBarAppearanceUpdate();
}

// ---------------------------------------------------------------------------------------------

void CaseAssignmentsViewController::setAssignments(
    const std::optional<CaseViewGadget::Assignments>& assignments) {
    // Starts from an empty stack each time, so a call without assignments just removes the old
    // header and card and does not load the view.
    clearGadgets();
    header_.reset();
    card_.reset();
    if (!assignments)
        return;
    // Loads the view now, so that its setup is done before the rows are added.
    loadViewIfNeeded();
    const auto theme = MobileTheme::current();
    // The cast is unchecked: it relies on an Assignments gadget making exactly this kind of view.
    auto card = std::static_pointer_cast<AssignmentsGadgetView>(assignments->makeView());
    card->layer().borderColor = theme->recordList.borderColor;
    card->layer().borderWidth = theme->recordList.borderWidth;

    auto label = UILabel::make();
    // The count follows the translated word: three assignments give "Assignments (3)" in English.
    label->setText(VKTLocalizedString("Assignments") + " (" +
                   std::to_string(assignments->assignments.size()) + ")");
    label->setTextColor(theme->caseReview.textColor);
    label->setFont(theme->caseReview.assignmentTitleFont);
    // Shared by every case: collapsing here collapses the next case's assignments too.
    auto defaults = UserDefaults::standard();
    // The header keeps the closures below, so they hold the card and this controller weakly and
    // don't extend the life of either.
    std::weak_ptr<AssignmentsGadgetView> weakCard = card;
    std::weak_ptr<CaseAssignmentsViewController> weak =
        std::static_pointer_cast<CaseAssignmentsViewController>(shared_from_this());
    GroupHeaderView::CollapsibleConfig config;
    config.viewsToCollapse = [weakCard]() -> std::vector<std::shared_ptr<UIView>> {
        if (auto shown = weakCard.lock())
            return {shown};
        return {};
    };
    // A key that was never stored reads as false, so the assignments start expanded.
    config.isCollapsed = defaults->boolForKey(VKAApplication::assignmentsCollapsedKey);
    config.collapsedDidChange = [weak](bool collapsed) {
        if (!weak.lock())
            return;
        auto defaults = UserDefaults::standard();
        defaults->setBool(collapsed, VKAApplication::assignmentsCollapsedKey);
        defaults->synchronize();
    };
    auto header = GroupHeaderView::make(label, std::move(config), 0, 12);
    header->setAccessibilityIdentifier("vka_case_assignments_header");

    const auto& stack = gadgetsStack();
    stack->addArrangedSubview(header);
    stack->addArrangedSubview(card);
    // The empty third view adds one more gap of the stack's spacing, 16, under the card.
    stack->addArrangedSubview(UIView::make());
    stack->setLayoutMargins({0, 16, 0, 16});
    // Without this the stack would ignore the margins just set, 16 on the left and right.
    stack->setLayoutMarginsRelativeArrangement(true);
    stack->setAccessibilityIdentifier("vka_case_assignments_view");
    header_ = header;
    card_ = card;
    view()->setNeedsLayout();
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<CaseAssignmentView> CaseAssignmentView::make(Assignment assignment) {
    // Built in a second step because build() calls shared_from_this(), which needs an owning
    // shared pointer and fails inside the constructor. Use make() rather than the constructor,
    // which leaves the row empty.
    auto view = std::make_shared<CaseAssignmentView>(std::move(assignment));
    view->build();
    return view;
}

CaseAssignmentView::CaseAssignmentView(Assignment assignment)
    : assignment_(std::move(assignment)),
      contentStack_(UIStackView::make()),
      initialView_(InitialView::make()),
      titleView_(UITextView::make()),
      detailsView_(UITextView::make()),
      openAssignmentButton_(UIButton::make()) {}

// The button object always exists, but without a main action build() never adds it to the row, so
// callers get null instead of a button that isn't shown.
std::shared_ptr<UIButton> CaseAssignmentView::openAssignmentButton() const {
    return assignment_.actions.main ? openAssignmentButton_ : nullptr;
}

// Lays the row out as initial, texts and optional button, then fills in the content. Meant to run
// once per view, as a second run would add the subviews and constraints again.
void CaseAssignmentView::build() {
    const auto theme = MobileTheme::current();
    contentStack_->setAxis(UILayoutConstraintAxis::horizontal);
    contentStack_->setAlignment(UIStackViewAlignment::leading);  // the top, across a row
    contentStack_->setDistribution(UIStackViewDistribution::fill);
    contentStack_->setSpacing(16);
    // Makes the text views behave like labels: with scrolling off they take their height from
    // their text, and without padding or insets the title and details line up at the left edge.
    for (const auto& text : {titleView_, detailsView_}) {
        text->setEditable(false);
        text->setScrollEnabled(false);
        text->setLineFragmentPadding(0);
        text->setTextContainerInset({0, 0, 0, 0});
        text->setBackgroundColor(theme->caseReview.cardBackgroundColor);
    }
    titleView_->setMaximumNumberOfLines(1);
    titleView_->setLineBreakMode(NSLineBreakMode::byTruncatingTail);
    // Sends taps on links in the details to textViewShouldInteractWithURL below.
    detailsView_->setDelegate(std::static_pointer_cast<CaseAssignmentView>(shared_from_this()));
    detailsView_->setLinkTextAttributes(
        {{NSForegroundColorAttributeName, theme->caseReview.linkColor}});
    openAssignmentButton_->setTitle(VKTLocalizedString("Go"));
    openAssignmentButton_->setBackgroundColor(theme->drawer.primaryButtonColor);
    openAssignmentButton_->titleLabel()->setFont(theme->drawer.buttonFont);
    openAssignmentButton_->setTitleColor(theme->drawer.secondaryButtonColor,
                                         UIControlState::normal);
    openAssignmentButton_->layer().cornerRadius = 22;

    ::addSubview(
        *this, contentStack_, {}, {},
        {Constraint::equal(NSLayoutAttribute::top), Constraint::equal(NSLayoutAttribute::bottom),
         Constraint::equal(NSLayoutAttribute::leading, 16),
         Constraint::equal(NSLayoutAttribute::trailing, -16)});
    initialView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentStack_->addArrangedSubview(initialView_);
    // The width follows the height, so fixing the height at rowHeight makes a square.
    NSLayoutConstraint::activate(
        {initialView_->widthAnchor().constraintEqualTo(initialView_->heightAnchor()),
         initialView_->heightAnchor().constraintEqualToConstant(rowHeight)});
    // The title is pinned to the top, the details to the title's bottom and to the container's
    // bottom, so the container is as tall as both texts together and grows when the details wrap.
    auto texts = UIView::make();
    texts->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentStack_->addArrangedSubview(texts);
    ::addSubview(*texts, titleView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::top)});
    ::addSubview(*texts, detailsView_, {}, {},
                 {Constraint::equal(NSLayoutAttribute::leading),
                  Constraint::equal(NSLayoutAttribute::trailing),
                  Constraint::equal(NSLayoutAttribute::bottom),
                  Constraint::equal(NSLayoutAttribute::top,
                                    anchorOf(*titleView_, NSLayoutAttribute::bottom))});
    if (assignment_.actions.main) {
        openAssignmentButton_->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentStack_->addArrangedSubview(openAssignmentButton_);
        NSLayoutConstraint::activate(
            {openAssignmentButton_->widthAnchor().constraintEqualToConstant(rowHeight),
             openAssignmentButton_->heightAnchor().constraintEqualToConstant(rowHeight)});
        // The button belongs to this view and keeps the handler, so a strong reference would form
        // a cycle.
        std::weak_ptr<CaseAssignmentView> weak =
            std::static_pointer_cast<CaseAssignmentView>(shared_from_this());
        openAssignmentButton_->addTarget(weak, "openAssignment", UIControlEvent::touchUpInside,
                                         [weak](UIControl&) {
                                             if (auto self = weak.lock())
                                                 self->openAssignment();
                                         });
    }
    setAccessibilityIdentifier("vka_case_assignment_view");

    titleView_->setAttributedText(assignment_.title);
    detailsView_->setAttributedText(assignment_.details);
    // Set before rebuildContent(), so the rebuild works with this assignment's flag. An initial is
    // added afterwards only for an assignment that isn't from a workbasket; a missing assignee
    // name is passed on as an empty string.
    initialView_->fromWorkbasket = assignment_.fromWorkbasket;
    initialView_->rebuildContent();
    if (!assignment_.fromWorkbasket) {
        initialView_->initial = InitialView::Initial::make(assignment_.assigneeName.value_or(""));
        initialView_->showInitial();
    }
}

// Does nothing without a main action, so it can be called directly even when the row has no
// button.
void CaseAssignmentView::openAssignment() {
    if (assignment_.actions.main)
        assignment_.actions.main();
}

// Any link in the details opens the case, whatever its URL. Returning false keeps the system from
// following the link itself, also when there is no openCase action.
bool CaseAssignmentView::textViewShouldInteractWithURL(UITextView&, const std::string&, NSRange) {
    if (assignment_.actions.openCase)
        assignment_.actions.openCase();
    return false;
}
