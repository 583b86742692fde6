#pragma once
// The widget states as the form's cells read them: typed records over the engine's displayed
// state (its kind, name, label and fields as text), with the shared members of the labelled and
// container states behind the interfaces the cells test for. The records are immutable.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/Widgets/WidgetTree.h"

using OrvaneWidgetId = orvane::widgets::WidgetId;

// The root of every record; two records are equal when the engine's states are.
class OrvaneWidgetState {
  public:
    // `hostId` is the host of the widget that shows the state: child ids travel as numbers.
    static std::shared_ptr<const OrvaneWidgetState> make(orvane::widgets::WidgetState record,
                                                         std::string hostId);
    virtual ~OrvaneWidgetState() = default;

    const orvane::widgets::WidgetState& record() const { return record_; }
    const std::string& hostId() const { return hostId_; }
    bool operator==(const OrvaneWidgetState& other) const {
        return record_ == other.record_ && hostId_ == other.hostId_;
    }

  protected:
    // Only for the interfaces below: the most derived record sets the real values.
    OrvaneWidgetState() = default;
    OrvaneWidgetState(orvane::widgets::WidgetState record, std::string hostId)
        : record_(std::move(record)), hostId_(std::move(hostId)) {}

    // A Boolean field reads true only as "true"; an optional text is absent as "null".
    bool flag(std::string_view key) const;
    std::optional<std::string> optionalText(std::string_view key) const;
    std::string text(std::string_view key) const;

  private:
    orvane::widgets::WidgetState record_;
    std::string hostId_;
};

class OrvaneLabeledWidgetState : public virtual OrvaneWidgetState {
  public:
    const std::string& label() const { return label_; }
    bool showLabel() const { return showLabel_; }
    const std::optional<std::string>& additionalInformation() const {
        return additionalInformation_;
    }

  protected:
    OrvaneLabeledWidgetState();

  private:
    std::string label_;
    bool showLabel_ = false;
    std::optional<std::string> additionalInformation_;
};

class OrvaneContainerWidgetState : public virtual OrvaneWidgetState {
  public:
    // In display order.
    const std::vector<OrvaneWidgetId>& children() const { return children_; }

  protected:
    OrvaneContainerWidgetState();

  private:
    std::vector<OrvaneWidgetId> children_;
};

class OrvaneViewWidgetState final : public OrvaneLabeledWidgetState,
                                    public OrvaneContainerWidgetState {
  public:
    OrvaneViewWidgetState(orvane::widgets::WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}

    bool editable() const { return flag("editable"); }
    std::optional<std::string> templateName() const { return optionalText("template"); }
};

class OrvaneGroupState final : public OrvaneContainerWidgetState {
  public:
    OrvaneGroupState(orvane::widgets::WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}

    bool showHeading() const { return flag("showHeading"); }
    bool collapsible() const { return flag("collapsible"); }
    std::string heading() const { return text("heading"); }
    std::string instructions() const { return text("instructions"); }
};

class OrvaneAddressState final : public OrvaneLabeledWidgetState,
                                 public OrvaneContainerWidgetState {
  public:
    OrvaneAddressState(orvane::widgets::WidgetState record, std::string hostId)
        : OrvaneWidgetState(std::move(record), std::move(hostId)) {}

    bool readOnly() const { return flag("readOnly"); }
    std::optional<std::string> lineConfig() const { return optionalText("lineConfig"); }
    std::string commaSeparatedValue() const { return text("commaSeparatedValue"); }
};
