/*
 * Maps one JSON result to a list row by walking paths that the constructor parsed from the
 * mapping, so that they are not parsed again per result. process() reads each text through
 * textValue(), passes typed ones through format() and joins the description parts. Formatters are
 * created on first use and kept with the paths, so locale settings changed later do not reach a
 * type already used. Because process() fills that cache without a lock although it is const, calls
 * on one instance must not overlap.
 */
#include "VeltraMobileClient/VeltraMobileClient/Case/PlainResultsProcessor.h"

#include <boost/json.hpp>

#include <array>
#include <vector>

#include "VeltraMobileClient/VeltraMobileClient/Shell/Configuration/VKAJSONPath.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ApplicationLocaleManager.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/DeviceLocale.h"
#include "VeltraMobileClient/VeltraMobileClient/Theme/ListFieldFormatters.h"

namespace {

// The text at the path, or nothing when a step finds nothing or the value is no text.
const boost::json::string* textAt(const VKAJSONPath& path, const boost::json::object& result) {
    // Walks one step per component. With the steps key "a", index 1, key "b", the result
    // {"a":[{},{"b":"x"}]} yields "x". The returned pointer points into the result, so it is valid
    // only as long as that object is alive and unchanged.
    const boost::json::value* current = nullptr;
    const boost::json::object* object = &result;
    for (const auto& component : path.components()) {
        if (const auto* value = std::get_if<VKAJSONPath::Value>(&component)) {
            if (!object)
                return nullptr;
            const auto found = object->find(value->key);
            if (found == object->end())
                return nullptr;
            current = &found->value();
        } else if (const auto* index = std::get_if<VKAJSONPath::Index>(&component)) {
            // An index needs an array found by an earlier step, so a path that begins with an
            // index yields nothing. An array of two elements accepts 0 and 1.
            const auto* array = current ? current->if_array() : nullptr;
            if (!array || index->index < 0 ||
                static_cast<std::uint64_t>(index->index) >= array->size())
                return nullptr;
            current = &(*array)[static_cast<std::size_t>(index->index)];
        } else {
            continue;
        }
        // Null when the value is no object; a key step that follows then ends the search.
        object = current->if_object();
    }
    // Numbers, booleans and null are not converted: a value of 5 counts as missing here, while "5"
    // is found. A path without steps also yields nothing.
    return current ? current->if_string() : nullptr;
}

std::optional<std::string> textValue(const VKAJSONPath& path, const boost::json::object& result) {
    if (const auto* text = textAt(path, result))
        return std::string(text->data(), text->size());
    return std::nullopt;
}

}  // namespace

// The mapping's paths, parsed once for all results.
struct PlainResultsProcessor::Paths {
    VKAJSONPath title;
    std::vector<VKAJSONPath> description;
    std::optional<VKAJSONPath> status;
    std::optional<VKAJSONPath> icon;
    // Made on first use, one per type.
    std::array<std::unique_ptr<ListFieldContentFormatter>, 5> formatters;
};

// The title path is parsed from mapping_, not from the parameter, which has been moved from by
// then; this relies on mapping_ being declared before paths_. Description paths keep the mapping's
// order, since process() pairs path and type by index.
PlainResultsProcessor::PlainResultsProcessor(DataMapping mapping, std::string separatorString,
                                             std::string placeholderString)
    : mapping_(std::move(mapping)),
      separatorString_(std::move(separatorString)),
      placeholderString_(std::move(placeholderString)),
      paths_(std::make_unique<Paths>(Paths{VKAJSONPath(mapping_.title.source), {}, {}, {}, {}})) {
    if (mapping_.description) {
        for (const auto& component : *mapping_.description)
            paths_->description.emplace_back(component.source);
    }
    if (mapping_.status)
        paths_->status.emplace(mapping_.status->source);
    if (mapping_.icon)
        paths_->icon.emplace(*mapping_.icon);
}

// Defined here because Paths is complete only in this source, and destroying the unique_ptr needs
// the complete type.
PlainResultsProcessor::~PlainResultsProcessor() = default;

std::optional<std::string> PlainResultsProcessor::format(ListFieldContentType type,
                                                         const std::string& text) const {
    // The type's numeric value is the slot, so the values must stay within 0 to 4; a further type
    // needs a larger array as well as a case in makeFormatter().
    auto& formatter = paths_->formatters[static_cast<std::size_t>(type)];
    if (!formatter)
        formatter = makeFormatter(type);
    return formatter->format(text);
}

std::unique_ptr<ListFieldContentFormatter> PlainResultsProcessor::makeFormatter(
    ListFieldContentType type) {
    const auto& locale = *ApplicationLocaleManager::shared();
    switch (type) {
        // The input pattern names a zone, as in "20240305T142530.000 GMT", and the output uses the
        // locale manager's time zone. The date and time patterns below carry no zone and are given
        // the device's.
        case ListFieldContentType::datetime:
            return std::make_unique<ListDateFormatter>(
                "yyyyMMdd'T'HHmmss.SSS z", locale.preferredDateTimeFormat(), locale.timezone());
        case ListFieldContentType::date:
            return std::make_unique<ListDateFormatter>("yyyyMMdd", locale.preferredDateFormat(),
                                                       DeviceLocale::currentTimeZone());
        case ListFieldContentType::timeofday:
            return std::make_unique<ListDateFormatter>("HHmmss", locale.preferredTimeFormat(),
                                                       DeviceLocale::currentTimeZone());
        case ListFieldContentType::integer:
            return ListNumberFormatter::integerFormatter(DeviceLocale::currentLocale());
        case ListFieldContentType::decimal:
            return ListNumberFormatter::decimalFormatter(DeviceLocale::currentLocale());
    }
    // Reached only by a value outside the cases above, which is then treated as a decimal.
    return ListNumberFormatter::decimalFormatter(DeviceLocale::currentLocale());
}

DatapageEntity PlainResultsProcessor::process(const boost::json::object& result) const {
    DatapageEntity row;
    // The placeholder steps in twice: for a missing text, and again when the formatter yields
    // nothing, so the title is set in every case.
    row.title = textValue(paths_->title, result).value_or(placeholderString_);
    if (mapping_.title.type)
        row.title = format(*mapping_.title.type, row.title).value_or(placeholderString_);

    if (mapping_.description && !mapping_.description->empty()) {
        std::vector<std::string> parts;
        bool found = false;
        for (std::size_t i = 0; i < paths_->description.size(); ++i) {
            const auto text = textValue(paths_->description[i], result);
            if (!text || text->empty()) {
                // A gap keeps its position. With separator ", " and placeholder "--", the texts
                // "A", missing, "C" give "A, --, C"; if all three are missing, found stays false
                // and the description is a single "--".
                parts.push_back(placeholderString_);
                continue;
            }
            found = true;
            if (const auto type = (*mapping_.description)[i].type) {
                if (auto formatted = format(*type, *text))
                    parts.push_back(std::move(*formatted));
            } else {
                parts.push_back(*text);
            }
        }
        if (found) {
            std::string joined;
            for (std::size_t i = 0; i < parts.size(); ++i)
                joined += (i == 0 ? "" : separatorString_) + parts[i];
            row.desc = std::move(joined);
        } else {
            row.desc = placeholderString_;
        }
    }

    if (mapping_.status) {
        // Status and icon get no placeholder: without a type, a missing text leaves the field
        // unset. A typed status hands the formatter an empty string instead, and its answer
        // decides.
        auto text = textValue(*paths_->status, result);
        if (mapping_.status->type)
            row.status = format(*mapping_.status->type, text.value_or(std::string()));
        else
            row.status = std::move(text);
    }
    if (paths_->icon)
        row.icon = textValue(*paths_->icon, result);
    row.userInfo = boost::json::serialize(result);
    return row;
}
