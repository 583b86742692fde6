#pragma once
// What the screen contract reads of the widget tree: a widget's kind, its children, whether its
// state is hidden, and a field's name and flags. The widget layer's classes implement it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class Widget;
using WidgetPtr = std::shared_ptr<Widget>;

enum class WidgetKind {
    Other,
    Container,     // a widget with child widgets
    View,          // the container of a view, with its template's name
    Field,         // a widget bound to one case property
    RecordList,    // a field that holds record widgets
    CaseOperator,  // the field of a case operator
};

// The part of a field widget's state the form reads.
struct FieldWidgetState {
    std::string name;
    std::string label;
    bool readOnly = false;
    bool disabled = false;
};

class Widget {
  public:
    virtual ~Widget() = default;

    virtual WidgetKind kind() const = 0;
    // A container's children, or a record list's records, in order; none for other kinds.
    virtual std::vector<WidgetPtr> children() const { return {}; }
    // The visibility of a hideable state; none when the state cannot be hidden.
    virtual std::optional<bool> visible() const { return std::nullopt; }
    // A field's state (record lists and case operators are fields).
    virtual std::optional<FieldWidgetState> fieldState() const { return std::nullopt; }
    // A view's template, when it names one.
    virtual std::optional<std::string> viewTemplate() const { return std::nullopt; }
    // A record list shown read-only.
    virtual bool readOnlyRecordList() const { return false; }
    // The case the widget belongs to, when its screen shows one.
    virtual std::optional<std::string> caseId() const { return std::nullopt; }

    bool isField() const {
        const WidgetKind k = kind();
        return k == WidgetKind::Field || k == WidgetKind::RecordList ||
               k == WidgetKind::CaseOperator;
    }
    bool isContainer() const {
        return kind() == WidgetKind::Container || kind() == WidgetKind::View;
    }
};

// The header of a screen.
class HeaderWidget : public Widget {
  public:
    WidgetKind kind() const override { return WidgetKind::Other; }
};

// The widget and its subtree in pre-order: a refused widget is left out with its whole subtree;
// children are entered in containers, and in record lists only with `includeRecordLists`.
std::vector<WidgetPtr> flatten(const WidgetPtr& widget, bool includeRecordLists = false,
                               const std::function<bool(const Widget&)>& filter = nullptr);

}  // namespace orvane
