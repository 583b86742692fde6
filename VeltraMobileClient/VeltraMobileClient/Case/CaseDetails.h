#pragma once
// The native children of the case screen: a tab that stacks gadget cards and reports its
// content height, the assignments area (a collapsible header over the assignments card, its
// collapsed state kept in the user defaults for every case), and one assignment's row. Main
// thread only.

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Foundation/Observation.h"
#include "Platform/UIKit/UIStackView.h"
#include "Platform/UIKit/UITextView.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseGadgets.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/GroupHeaderView.h"
#include "VeltraMobileClient/VeltraMobileClient/Navigation/OrvaneViewController.h"
#include "VeltraMobileClient/VeltraMobileClient/Shell/WebScreen/WebViewController.h"

class InitialView;
class PlaceholderViewController;

class CaseDetailsViewController : public OrvaneViewController, public CaseChildController {
  public:
    static constexpr CGFloat margin = 16;
    static std::shared_ptr<CaseDetailsViewController> make() {
        return std::make_shared<CaseDetailsViewController>();
    }
    CaseDetailsViewController();

    const std::shared_ptr<UIStackView>& gadgetsStack() const { return gadgetsStack_; }
    // One view per gadget, in order, in place of the earlier ones.
    void setGadgets(const CaseViewGadgets& gadgets);
    // The read-only rows of the details gadgets shown.
    std::size_t itemCount() const { return itemCount_; }
    // The loading placeholder shown until deferred content arrives.
    void showPlaceholder();
    void removePlaceholder();
    bool showsPlaceholder() const { return placeholder_ != nullptr; }

    std::shared_ptr<CaseChildControllerDelegate> caseChildDelegate() const override {
        return delegate_.lock();
    }
    void setCaseChildDelegate(std::weak_ptr<CaseChildControllerDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    // 0 for an empty stack, else the stack's height and the margin below it.
    CGFloat contentHeight() const override { return contentHeight_; }

  protected:
    void viewDidLoad() override;
    void clearGadgets();

  private:
    void stackBoundsChanged();

    CGFloat contentHeight_ = 0;
    std::weak_ptr<CaseChildControllerDelegate> delegate_;
    ObservationToken heightObservation_;
    std::shared_ptr<UIStackView> gadgetsStack_;
    std::shared_ptr<PlaceholderViewController> placeholder_;
    std::size_t itemCount_ = 0;
    CGFloat lastStackHeight_ = 0;
};

class CaseAssignmentsViewController final : public CaseDetailsViewController {
  public:
    static std::shared_ptr<CaseAssignmentsViewController> make() {
        return std::make_shared<CaseAssignmentsViewController>();
    }
    // The header with the count, the card and an empty view; nothing without assignments.
    void setAssignments(const std::optional<CaseViewGadget::Assignments>& assignments);
    std::shared_ptr<GroupHeaderView> header() const { return header_.lock(); }
    std::shared_ptr<AssignmentsGadgetView> card() const { return card_.lock(); }

  private:
    std::weak_ptr<GroupHeaderView> header_;
    std::weak_ptr<AssignmentsGadgetView> card_;
};

class CaseAssignmentView final : public UIView, public UITextViewDelegate {
  public:
    using Assignment = CaseViewGadget::Assignments::Assignment;
    static constexpr CGFloat rowHeight = 44;
    static std::shared_ptr<CaseAssignmentView> make(Assignment assignment);
    explicit CaseAssignmentView(Assignment assignment);
    std::string kind() const override { return "CaseAssignmentView"; }

    const Assignment& assignment() const { return assignment_; }
    const std::shared_ptr<UIStackView>& contentStack() const { return contentStack_; }
    const std::shared_ptr<InitialView>& initialView() const { return initialView_; }
    const std::shared_ptr<UITextView>& titleView() const { return titleView_; }
    const std::shared_ptr<UITextView>& detailsView() const { return detailsView_; }
    // Only in the row of an assignment with a main action.
    std::shared_ptr<UIButton> openAssignmentButton() const;

    void openAssignment();
    // The parent case's link runs the open-case action; the system never follows it.
    bool textViewShouldInteractWithURL(UITextView& view, const std::string& url,
                                       NSRange range) override;

  private:
    void build();

    Assignment assignment_;
    std::shared_ptr<UIStackView> contentStack_;
    std::shared_ptr<InitialView> initialView_;
    std::shared_ptr<UITextView> titleView_;
    std::shared_ptr<UITextView> detailsView_;
    std::shared_ptr<UIButton> openAssignmentButton_;
};
