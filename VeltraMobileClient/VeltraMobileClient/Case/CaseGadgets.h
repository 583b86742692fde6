#pragma once
// The cards of a native case tab: a titled list of read-only fields, and the case's open
// assignments, one row each. The gadget values are immutable; each makes a new view. The builder
// turns the engine's to-do assignments into assignment values with their texts and the intents
// that open the assignment or its child case. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Widgets/Model/ScreenStates.h"
#include "Platform/UIKit/NSAttributedString.h"
#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UIStackView.h"
#include "VeltraMobileClient/VeltraMobileClient/Case/CaseScreen.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FieldValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/MobileTheme.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ViewLayout.h"

class FieldValueListView;
class GadgetContext;
namespace orvane::view {
class TodoWidget;
}

class CaseViewControllerGadget {
  public:
    virtual ~CaseViewControllerGadget() = default;
    virtual std::shared_ptr<UIView> makeView() const = 0;
};
using CaseViewGadgets = std::vector<std::shared_ptr<const CaseViewControllerGadget>>;

struct CaseViewGadget {
    struct Details final : CaseViewControllerGadget {
        std::string title;
        std::vector<FieldValueListItemModel> items;

        Details(std::string title, std::vector<FieldValueListItemModel> items)
            : title(std::move(title)), items(std::move(items)) {}
        std::shared_ptr<UIView> makeView() const override;
    };

    struct Assignments final : CaseViewControllerGadget {
        struct Assignment {
            struct Actions {
                std::function<void()> main;      // opens the assignment
                std::function<void()> openCase;  // opens the child case
            };
            NSAttributedString title;
            NSAttributedString details;
            // In a work queue rather than with a person.
            bool fromWorkbasket = false;
            std::optional<std::string> assigneeName;
            Actions actions;
        };
        std::vector<Assignment> assignments;

        explicit Assignments(std::vector<Assignment> assignments)
            : assignments(std::move(assignments)) {}
        // The stack of rows without a title, separators between them; the assignments
        // controller builds the same card through `makeStackView`.
        std::shared_ptr<UIView> makeView() const override;
    };
};

class CaseViewGadgetBuilder {
  public:
    using Assignment = CaseViewGadget::Assignments::Assignment;
    using EngineAssignment = orvane::view::TodoState::Assignment;

    explicit CaseViewGadgetBuilder(std::weak_ptr<GadgetContext> context)
        : context_(std::move(context)) {}
    std::shared_ptr<GadgetContext> context() const { return context_.lock(); }

    // `main` only for an assignment that can be performed; `openCase` whenever it has a child
    // case. Both send the to-do's click intent, as long as the to-do lives.
    static Assignment::Actions actions(const EngineAssignment& assignment,
                                       const std::shared_ptr<orvane::view::TodoWidget>& target);
    static Assignment assignment(const EngineAssignment& assignment, Assignment::Actions actions);
    // The values of each assignment of the to-do's state, in order.
    static std::vector<Assignment> assignments(
        const std::shared_ptr<orvane::view::TodoWidget>& todo);

    // The texts, by themselves.
    static NSAttributedString titleText(const std::optional<std::string>& processName,
                                        bool isMultiStep, const std::string& name);
    static NSAttributedString detailsText(const std::string& assigneeName,
                                          const std::optional<std::string>& parentName,
                                          bool linksParent,
                                          const std::optional<std::string>& deadline,
                                          std::optional<std::int32_t> urgency);

  private:
    std::weak_ptr<GadgetContext> context_;
};

// A card: an optional title over the content view, with curved corners.
class CaseGadgetView : public UIView {
  public:
    static constexpr CGFloat margin = 16;
    std::string kind() const override { return "CaseGadgetView"; }

    const std::shared_ptr<GadgetTitleLabel::Main>& titleLabel() const { return titleLabel_; }
    CGFloat topMargin() const { return topMargin_; }
    CGFloat bottomMargin() const { return bottomMargin_; }
    CGFloat sideMargin() const { return sideMargin_; }
    // Each gadget kind gives its own.
    virtual std::shared_ptr<UIView> contentView();

  protected:
    CaseGadgetView(std::optional<CGFloat> top, std::optional<CGFloat> bottom,
                   std::optional<CGFloat> side);
    // Lays out the title and the content; called once the subclass can answer `contentView`.
    void build(const std::string& title);

  private:
    std::shared_ptr<GadgetTitleLabel::Main> titleLabel_;
    CGFloat topMargin_;
    CGFloat bottomMargin_;
    CGFloat sideMargin_;
};

class FieldValueListGadgetView final : public CaseGadgetView {
  public:
    static std::shared_ptr<FieldValueListGadgetView> make(
        const std::string& title, const std::vector<FieldValueListItemModel>& items);
    FieldValueListGadgetView(const std::vector<FieldValueListItemModel>& items);
    std::string kind() const override { return "FieldValueListGadgetView"; }

    const std::shared_ptr<FieldValueListView>& valueListView() const { return valueListView_; }
    std::shared_ptr<UIView> contentView() override;
    // The first decisive item's top margin: 16 for a text, 8 for a plain field, 0 for a
    // labelled, named value list (else its own items decide); 16 when nothing decides.
    static CGFloat topMarginOf(const std::vector<FieldValueListItemModel>& items);

  private:
    std::shared_ptr<FieldValueListView> valueListView_;
};

class StackGadgetSeparatorView : public UIView {
  public:
    std::string kind() const override { return "StackGadgetView.SeparatorView"; }
};

// A card stacking one view per item, with separators between neighbours when asked.
template <typename Item>
class StackGadgetView final : public CaseGadgetView {
  public:
    using SeparatorView = StackGadgetSeparatorView;
    using ViewMaker = std::function<std::shared_ptr<UIView>(const Item&)>;

    static std::shared_ptr<StackGadgetView> make(const std::string& title,
                                                 std::optional<CGFloat> top,
                                                 std::optional<CGFloat> bottom,
                                                 std::optional<CGFloat> side,
                                                 ViewMaker onViewCreated) {
        auto view = std::shared_ptr<StackGadgetView>(
            new StackGadgetView(top, bottom, side, std::move(onViewCreated)));
        view->build(title);
        return view;
    }
    std::string kind() const override { return "StackGadgetView"; }

    bool showsSeparators = false;
    const std::vector<Item>& items() const { return items_; }
    void setItems(std::vector<Item> items) {
        items_ = std::move(items);
        auto& stack = *fieldsStack();
        for (const auto& old : stack.arrangedSubviews()) {
            stack.removeArrangedSubview(old);
            old->removeFromSuperview();
        }
        separators_.clear();
        const auto& theme = MobileTheme::current()->recordList;
        for (const auto& item : items_) {
            auto view = onViewCreated_(item);
            if (showsSeparators && !stack.arrangedSubviews().empty()) {
                auto separator = std::make_shared<SeparatorView>();
                separator->setBackgroundColor(theme.borderColor);
                separator->setTranslatesAutoresizingMaskIntoConstraints(false);
                stack.addArrangedSubview(separator);
                NSLayoutConstraint::activate(
                    {separator->heightAnchor().constraintEqualToConstant(theme.borderWidth),
                     separator->leadingAnchor().constraintEqualTo(stack.leadingAnchor()),
                     separator->trailingAnchor().constraintEqualTo(stack.trailingAnchor())});
                separators_.push_back(std::move(separator));
            }
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            stack.addArrangedSubview(view);
            view->widthAnchor().constraintEqualTo(stack.widthAnchor())->setActive(true);
        }
    }
    const std::shared_ptr<UIStackView>& fieldsStack() {
        if (!fieldsStack_) {
            fieldsStack_ = UIStackView::make();
            fieldsStack_->setAxis(UILayoutConstraintAxis::vertical);
            fieldsStack_->setAlignment(UIStackViewAlignment::leading);
            fieldsStack_->setDistribution(UIStackViewDistribution::equalSpacing);
            fieldsStack_->setSpacing(8);
        }
        return fieldsStack_;
    }
    const std::vector<std::shared_ptr<SeparatorView>>& separators() const { return separators_; }
    std::shared_ptr<UIView> contentView() override { return fieldsStack(); }

  private:
    StackGadgetView(std::optional<CGFloat> top, std::optional<CGFloat> bottom,
                    std::optional<CGFloat> side, ViewMaker onViewCreated)
        : CaseGadgetView(top, bottom, side), onViewCreated_(std::move(onViewCreated)) {}

    ViewMaker onViewCreated_;
    std::vector<Item> items_;
    std::shared_ptr<UIStackView> fieldsStack_;
    std::vector<std::shared_ptr<SeparatorView>> separators_;
};

using AssignmentsGadgetView = StackGadgetView<CaseViewGadget::Assignments::Assignment>;
