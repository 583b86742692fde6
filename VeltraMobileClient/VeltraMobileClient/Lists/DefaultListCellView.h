#pragma once
// The list rows and record-list parts that the skin and the theme style by class. Main thread
// only.

#include <memory>

#include "Platform/UIKit/UIControl.h"
#include "Platform/UIKit/UITableView.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordListValues.h"
#include "VeltraMobileClient/VeltraMobileClient/Lists/RecordLists.h"

class TagView;
class UIStackView;
struct ListCellSkin;
struct ListItemContent;

// The default row of a list: an icon, a title over a description, and a status tag.
class DefaultListCellView : public UITableViewCell {
  public:
    class TitleLabel : public UILabel {
      public:
        std::string kind() const override { return "DefaultListCellView.TitleLabel"; }
    };
    class DescriptionLabel : public UILabel {
      public:
        std::string kind() const override { return "DefaultListCellView.DescriptionLabel"; }
    };

    explicit DefaultListCellView(std::string reuseIdentifier)
        : UITableViewCell(Style::defaultStyle, std::move(reuseIdentifier)) {}
    static std::shared_ptr<DefaultListCellView> make(std::string reuseIdentifier);
    std::string kind() const override { return "DefaultListCellView"; }

    const std::shared_ptr<TitleLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<DescriptionLabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<UIImageView>& iconView() const { return iconView_; }
    const std::shared_ptr<TagView>& tagView() const { return tagView_; }

    // Shows the row's content; without content the row is a placeholder (hasData false) and
    // only its icon hides.
    void configure(const ListItemContent* content);
    bool hasData() const { return hasData_; }
    bool hasSubtitle() const { return hasSubtitle_; }
    // The skin's title and subtitle label styles and the status button style; a member the
    // skin lacks leaves its view as it is.
    void apply(const ListCellSkin& skin);

  private:
    void arrange();

    std::shared_ptr<TitleLabel> titleLabel_ = std::make_shared<TitleLabel>();
    std::shared_ptr<DescriptionLabel> descriptionLabel_ = std::make_shared<DescriptionLabel>();
    std::shared_ptr<UIImageView> iconView_;
    std::shared_ptr<TagView> tagView_;
    std::shared_ptr<UIStackView> mainStackView_;
    std::shared_ptr<UIStackView> textStackView_;
    std::shared_ptr<UIStackView> primaryStackView_;
    std::shared_ptr<UIStackView> secondaryStackView_;
    bool hasData_ = false;
    bool hasSubtitle_ = false;
};
