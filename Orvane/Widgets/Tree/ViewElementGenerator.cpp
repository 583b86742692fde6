#include "Orvane/Widgets/Tree/ViewElementGenerator.h"

#include <fmt/format.h>

#include "Orvane/Model/Json.h"
#include "Orvane/Model/Record.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane::widgets {

namespace {

constexpr std::string_view kGeneratorTag = "ViewElementGenerator";

JsonElement text(std::string value) {
    return JsonElement::fromString(std::move(value));
}

bool isAny(std::string_view match, std::initializer_list<std::string_view> texts) {
    for (std::string_view candidate : texts) {
        if (match == candidate)
            return true;
    }
    return false;
}

}  // namespace

std::optional<views::ElementRef> ViewElementGenerator::generate(std::string_view name) const {
    const PageRef& content = data_.caseInfo().content;
    if (!content)
        throw IllegalArgumentException(kRequiredValueWasNull);
    const Field* field = data_.field(name, content->getString("classID"));
    if (!field)
        return std::nullopt;

    std::string label = field->label.value_or("");
    JsonObject config{{"label", text(label)}, {"value", text("@P ." + std::string(name))}};
    std::string match = field->type + (field->displayAs ? ":" + *field->displayAs : "");
    std::string type = field->type;
    if (isAny(match, {"True-False", "True-False:qxCheckbox"})) {
        type = "Checkbox";
        config.insertOrAssign("trueLabel", text("@L Yes"));
        config.insertOrAssign("falseLabel", text("@L No"));
        config.insertOrAssign("caption", text(label));
        config.insertOrAssign("label", text(""));
    } else if (match == "Decimal:qxCurrency") {
        type = "Currency";
    } else if (isAny(match, {"Date Time:qxDateTime", "Date & time:qxDateTime"})) {
        type = "DateTime";
    } else if (isAny(match, {"Date:qxDateTime", "Date only:qxDateTime"})) {
        type = "Date";
    } else if (match == "Decimal:qxNumber") {
        type = "Decimal";
    } else if (match == "Text:qxEmail") {
        type = "Email";
    } else if (match == "Integer:qxInteger") {
        type = "Integer";
    } else if (match == "Decimal:qxPercentage") {
        type = "Percentage";
    } else if (match == "Text:qxPhone") {
        type = "Phone";
        config.insertOrAssign(
            "datasource",
            JsonElement(JsonObject{
                {"source", text("@DATASOURCE D_qyCountryCallingCodeList.qxResults")},
                {"fields", JsonElement(JsonObject{{"value", text("@P .qyCallingCode")}})}}));
    } else if (isAny(match, {"Text:qxURL", "Text:qxUrl"})) {
        type = "URL";
    } else if (match == "Text:qxTextArea") {
        type = "TextArea";
    } else if (match == "Text:qxRichTextEditor") {
        type = "RichText";
    } else if (match == "Text:qxTextInput") {
        type = "TextInput";
    } else if (isAny(match, {"Text:qxDropdown", "Text:qxAutoComplete", "Text:qxRadioButtons"})) {
        type = "Dropdown";
        config.insertOrAssign("placeholder", text("Select..."));
        config.insertOrAssign("datasource", text("@ASSOCIATED ." + std::string(name)));
    } else if (match == "TimeOfDay:qxDateTime") {
        type = "Time";
    }

    JsonElement json(JsonObject{{"type", text(type)}, {"config", JsonElement(std::move(config))}});
    try {
        return views::fromJson<views::ViewElementSerializer>(json);
    } catch (const Throwable&) {
        data_.logMessage(LogLevel::Warning, kGeneratorTag,
                         fmt::format("Unable to create a ViewElement from a field '{}': {}", name,
                                     rec::toString(*field)));
        return std::nullopt;
    }
}

}  // namespace orvane::widgets
