#pragma once
// The read-only rows of fields as values: a field (a name and one kind of value, each kind the
// configuration of the view that shows it) or a static text, and the operations that turn engine
// widgets into such rows (a container into the rows of its children, a field into its row, a
// scalar list into one row) and into the values of their kinds (text, check box, link, user).
// With the observing flag a row follows its widget's later value and visibility through change
// sources; without it it shows the state at building time. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Form/PropertyObserver.h"

class GadgetContext;
class UserDetailsController;
struct FieldValueListItemModel;
struct FieldValueRecord;
namespace orvane::view {
class CaseOperatorWidget;
class CheckboxWidget;
class ContainerWidget;
class FieldWidget;
class ScalarListWidget;
class SemanticLinkWidget;
class Widget;
}  // namespace orvane::view

// "——": what a value view shows for a missing or empty value.
inline constexpr const char* emptyValuePlaceholder = "\u2014\u2014";

struct TextValueViewConfig {
    std::optional<std::string> text;
    std::optional<std::string> suffix;
    std::optional<FieldChangeSources> changeSources;
};
struct RichTextValueViewConfig {
    std::string text;
    bool withBorder = false;
    std::optional<FieldChangeSources> changeSources;
};
struct CheckboxValueViewConfig {
    // The check box's caption; the view shows nothing when it is empty.
    std::string name;
    bool boolValue = false;
    // The text for the current value, read at each call.
    std::function<std::string()> getValueLabel;
    std::optional<FieldChangeSources> changeSources;
};
struct LinkValueViewConfig {
    std::function<std::string()> getDisplayText;
    // What a tap does now, or nothing (the text is then plain).
    std::function<std::function<void()>()> createLinkHandler;
    std::optional<FieldChangeSources> changeSources;
};
struct StatusValueViewConfig {
    std::string text;
    std::optional<FieldChangeSources> changeSources;
};
struct UserValueViewConfig {
    std::string userName;
    // Shows the user's details.
    std::function<void()> linkHandler;
    std::optional<FieldChangeSources> changeSources;
    std::shared_ptr<PropertyChangedSource<std::string>> userChangedSource;
    std::optional<std::string> dateTime;
};
struct FieldValueListViewConfig {
    bool showLabel = false;
    bool collapsible = false;
    std::vector<FieldValueListItemModel> items;
    std::weak_ptr<GadgetContext> context;
    std::optional<FieldChangeSources> changeSources;
};
struct FieldValueScalarListViewConfig {
    // The field view places the list under its title instead of beside it.
    bool usesFullWidth = false;
    std::vector<FieldValueListItemModel> items;
    std::optional<FieldChangeSources> changeSources;
};

// The records of a record-list value, each a heading and read-only fields.
using RecordModels = std::vector<FieldValueRecord>;
struct RecordListValueViewConfig {
    RecordModels records;
    bool showLabel = false;
    std::size_t visibleRecordsCount = 3;
    bool showOnlyAllCounter = false;
    bool enabled = true;
    bool withFilters = false;
    std::shared_ptr<PropertyChangedSource<bool>> loadingChangedSource;
    std::shared_ptr<PropertyChangedSource<RecordModels>> selectedChangedSource;
    // Only for a list whose records can be selected.
    std::shared_ptr<PropertyChangedSource<RecordModels>> allChangedSource;
    std::function<void()> primaryAction;
    std::optional<FieldChangeSources> changeSources;
};

struct AttachmentValueViewConfig {
    // What the engine's transfer status means for the value.
    struct Downloading {
        double percent = 0;
    };
    struct Finished {
        std::string path;  // the local file
    };
    struct Initial {};
    struct Error {};
    using Progress = std::variant<Downloading, Finished, Initial, Error>;

    // The file name; empty when the field holds no attachment.
    std::string name;
    std::function<void()> selectAction;
    std::function<void()> cancelAction;
    std::optional<FieldChangeSources> changeSources;
    std::shared_ptr<PropertyChangedSource<Progress>> progressChangedSource;
};

struct LocationValueViewConfig {
    std::string address;
    // Coordinate text: latitude, comma, longitude.
    std::string coordinates;
    bool showsMap = false;
    // Its value source delivers new addresses.
    std::optional<FieldChangeSources> changeSources;
    std::shared_ptr<PropertyChangedSource<std::string>> coordinatesChangedSource;
};

// The kinds of read-only value, in the order of the field view's table.
using FieldValue =
    std::variant<TextValueViewConfig, RichTextValueViewConfig, CheckboxValueViewConfig,
                 LinkValueViewConfig, RecordListValueViewConfig, StatusValueViewConfig,
                 UserValueViewConfig, FieldValueListViewConfig, FieldValueScalarListViewConfig,
                 AttachmentValueViewConfig, LocationValueViewConfig>;
// The value's change sources, if it carries any.
const std::optional<FieldChangeSources>& changeSourcesOf(const FieldValue& value);
// "text", "richText", ... as the field view's table names the kinds.
const char* valueKindName(const FieldValue& value);

struct FieldViewField {
    std::string name;
    FieldValue value;
};

// One record of a record list: its heading and its read-only fields.
struct FieldValueRecord {
    std::optional<std::string> label;
    std::vector<FieldViewField> fields;
};

// How a text-content row draws its text.
enum class TextContentDisplayStyle {
    primaryHeader,
    secondaryHeader,
    tertiaryHeader,
    quaternaryHeader,
    paragraph
};
struct TextContentRowContent {
    std::optional<TextContentDisplayStyle> renderingStyle;
    std::optional<std::string> content;
};

// One row of a read-only list.
struct FieldValueListItemModel {
    std::variant<FieldViewField, TextContentRowContent> item;

    const FieldViewField* field() const { return std::get_if<FieldViewField>(&item); }
    const TextContentRowContent* textContent() const {
        return std::get_if<TextContentRowContent>(&item);
    }

    using Record = FieldValueRecord;

    using Context = std::shared_ptr<GadgetContext>;
    // The rows of a container: nothing when it holds a to-do list.
    static std::vector<FieldValueListItemModel> items(
        const std::shared_ptr<orvane::view::ContainerWidget>& container, bool observesChanges,
        const Context& context);
    static std::vector<FieldValueListItemModel> childItems(
        const std::shared_ptr<orvane::view::ContainerWidget>& container, bool observesChanges,
        const Context& context);
    // Zero or one row.
    static std::vector<FieldValueListItemModel> fieldItems(
        const std::shared_ptr<orvane::view::FieldWidget>& field, bool observesChanges,
        const Context& context);
    // The scalar list as one row.
    static std::vector<FieldValueListItemModel> containerItems(
        const std::shared_ptr<orvane::view::ScalarListWidget>& list, bool usesFullWidth,
        bool observesChanges, const Context& context);
    // The rows of any widget: a field's, a container's, a text content's; nothing for others.
    static std::vector<FieldValueListItemModel> dispatch(
        const std::shared_ptr<orvane::view::Widget>& widget, bool observesChanges,
        const Context& context);
    static FieldViewField caseOperatorField(
        const std::shared_ptr<orvane::view::CaseOperatorWidget>& widget, const Context& context,
        std::optional<FieldChangeSources> changeSources);
};

// A text-content widget's style.
TextContentDisplayStyle textContentDisplayStyle(const orvane::view::Widget& widget);

// The value builders of the read-only rows, by what a tap on the value does.
namespace field_value_builders {

// The widget's display text and visibility, followed.
FieldChangeSources observeField(const std::shared_ptr<orvane::view::FieldWidget>& field);
FieldViewField textField(const std::shared_ptr<orvane::view::FieldWidget>& field,
                         std::optional<FieldChangeSources> changeSources);
FieldViewField richTextField(const std::shared_ptr<orvane::view::FieldWidget>& field,
                             std::optional<FieldChangeSources> changeSources);
FieldViewField checkboxField(const std::shared_ptr<orvane::view::CheckboxWidget>& field,
                             std::optional<FieldChangeSources> changeSources);
FieldViewField semanticLinkField(const std::shared_ptr<orvane::view::SemanticLinkWidget>& link,
                                 std::optional<FieldChangeSources> changeSources);
// URL, e-mail and phone fields, opening the value, its emailLinkURL or its phoneLinkURL.
FieldViewField urlField(const std::shared_ptr<orvane::view::FieldWidget>& field,
                        const std::shared_ptr<GadgetContext>& context,
                        std::optional<FieldChangeSources> changeSources);
FieldViewField emailField(const std::shared_ptr<orvane::view::FieldWidget>& field,
                          const std::shared_ptr<GadgetContext>& context,
                          std::optional<FieldChangeSources> changeSources);
FieldViewField phoneField(const std::shared_ptr<orvane::view::FieldWidget>& field,
                          const std::shared_ptr<GadgetContext>& context,
                          std::optional<FieldChangeSources> changeSources);
// "mailto:" and the address: with "mailto://" the address would be read as a host, and a mail
// composer would open without its recipient.
std::string emailLinkURL(const std::string& address);
// "tel:" and the number without the blanks that group its digits, which no URL may hold.
std::string phoneLinkURL(const std::string& number);
// A handler that opens the URL outside the application: none for an empty text, a text that is
// no URL or one that points into the connected application.
std::function<void()> makeLinkHandler(const std::optional<std::string>& url,
                                      const std::string& displayText,
                                      const std::shared_ptr<GadgetContext>& context);
// The operation queue that opens links, kept for the process.
void openLink(const std::string& url, const std::shared_ptr<GadgetContext>& context);
FieldViewField userField(const std::shared_ptr<orvane::view::FieldWidget>& field,
                         const std::shared_ptr<GadgetContext>& context,
                         std::optional<FieldChangeSources> changeSources,
                         std::optional<std::string> dateTime);
// The user-reference's text: the initial label while loading, else the matching option's.
std::string userLabel(const orvane::view::Widget& widget, bool loading);
// Opens the details sheet of the widget's user and fetches the details when it has none.
void showDetails(const std::weak_ptr<orvane::view::Widget>& widget,
                 const std::weak_ptr<GadgetContext>& context);

}  // namespace field_value_builders
