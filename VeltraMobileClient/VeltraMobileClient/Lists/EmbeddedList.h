#pragma once
// An editable table of records inline in a form: each row of a multi-record list is a block of
// editable cells under a numbered heading ("Address (2/5)") with a delete button, in one bordered
// box that ends with an "Add item" link or, when nothing may be added and no row is there, "No
// items". The engine alone owns the rows: adding and a confirmed delete only send intents, and
// every state the list receives is matched against its rows, which are removed, appended and
// renumbered. While the widget is disabled the box shows the read-only record-list value. Main
// thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UIKit/UIControl.h"
#include "VeltraMobileClient/VeltraMobileClient/Form/FormCell.h"

class FormViewController;
class LinkButton;
class UIStackView;
class VKTAlertOperation;
class VKTOperationQueue;
namespace orvane::view {
class IdRef;
class MultiRecordListWidget;
class Widget;
}  // namespace orvane::view

class EmbeddedRecord : public std::enable_shared_from_this<EmbeddedRecord> {
  public:
    struct Permission {
        bool all = true;
        bool self = true;
        bool allowed() const { return all && self; }
    };

    // `ownerContext` hosts the read-only values while the record is not placed in its cell.
    static std::shared_ptr<EmbeddedRecord> make(std::shared_ptr<orvane::view::Widget> model,
                                                const std::shared_ptr<FormViewController>& screen,
                                                std::weak_ptr<GadgetContext> ownerContext);
    virtual ~EmbeddedRecord();

    const std::shared_ptr<UIStackView>& stackView() const { return stackView_; }
    const std::shared_ptr<UILabel>& headingLabel() const { return headingLabel_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }
    const std::shared_ptr<UIView>& separatorView() const { return separatorView_; }
    const std::vector<std::shared_ptr<FormCell>>& editableCells() const { return editableCells_; }
    const std::shared_ptr<orvane::view::Widget>& model() const { return model_; }
    bool isEditable() const { return canEdit_.allowed(); }
    bool isDeletable() const { return canDelete_.allowed(); }

    std::function<void(const orvane::view::IdRef&)> deleteHandler;
    std::weak_ptr<LayoutUpdateDelegate> layoutDelegate;

    void configure(std::size_t index, std::size_t count, bool canDelete, bool canAdd, bool canEdit);
    void deleteRecord();

  private:
    EmbeddedRecord() = default;
    void regionStateDidChange(bool allowRowDelete, bool allowRowEdit);
    void updateContent(bool editable);
    std::shared_ptr<UIView> makeReadOnlyView();
    void applyStyle();

    std::shared_ptr<UIStackView> stackView_;
    std::shared_ptr<UIStackView> headerView_;
    std::shared_ptr<UILabel> headingLabel_;
    std::shared_ptr<UIButton> deleteButton_;
    std::shared_ptr<UIView> separatorView_;
    std::vector<std::shared_ptr<FormCell>> editableCells_;
    std::shared_ptr<orvane::view::Widget> model_;
    std::weak_ptr<GadgetContext> ownerContext_;
    orvane::Subscription subscriber_;
    Permission canDelete_;
    Permission canEdit_;
};

class EmbeddedList : public LayoutUpdateDelegate,
                     public std::enable_shared_from_this<EmbeddedList> {
  public:
    static std::shared_ptr<EmbeddedList> make(
        const std::shared_ptr<orvane::view::MultiRecordListWidget>& model,
        const std::shared_ptr<FormViewController>& screen,
        const std::shared_ptr<GadgetContext>& formGadgetContext);
    ~EmbeddedList() override;

    const std::shared_ptr<UIView>& view() const { return view_; }
    const std::shared_ptr<UIStackView>& recordsView() const { return recordsView_; }
    const std::shared_ptr<LinkButton>& addButton() const { return addButton_; }
    const std::shared_ptr<UILabel>& emptyLabel() const { return emptyLabel_; }
    const std::vector<std::shared_ptr<EmbeddedRecord>>& records() const { return records_; }
    const std::shared_ptr<VKTOperationQueue>& operationQueue() const { return operationQueue_; }
    const std::optional<std::size_t>& lastAddedRecordIndex() const { return lastAddedRecordIndex_; }
    bool isTableEditAllowed() const;

    // The add link's action.
    void createRecord();
    void performLayoutUpdate(const std::function<void()>& changes) override;

  private:
    EmbeddedList() = default;
    void reload();
    void synchronise(const std::vector<std::shared_ptr<orvane::view::Widget>>& widgets);
    void removeRecord(std::size_t index, bool animated);
    void addRecord(const std::shared_ptr<orvane::view::Widget>& widget, bool animated);
    void configureRecords();
    void updateFooter();
    void setContent(const std::shared_ptr<UIView>& content);
    void scrollToAddedRecord();
    void confirmDelete(const orvane::view::IdRef& id);
    std::shared_ptr<UIView> makeReadOnlyView();

    std::weak_ptr<orvane::view::MultiRecordListWidget> model_;
    std::weak_ptr<FormViewController> formViewController_;
    std::weak_ptr<GadgetContext> formGadgetContext_;
    std::shared_ptr<VKTOperationQueue> operationQueue_;
    std::shared_ptr<UIStackView> recordsView_;
    std::shared_ptr<UIView> footer_;
    std::shared_ptr<LinkButton> addButton_;
    std::shared_ptr<UILabel> emptyLabel_;
    std::vector<std::shared_ptr<EmbeddedRecord>> records_;
    std::optional<std::size_t> lastAddedRecordIndex_;
    std::shared_ptr<UIView> view_;
    std::function<void()> updateCompletion_;
    orvane::Subscription subscriber_;
};
