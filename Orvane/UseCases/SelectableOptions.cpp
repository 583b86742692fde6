#include "Orvane/UseCases/SelectableOptions.h"

#include <algorithm>

#include "Orvane/Utils/CountryCodes.h"
#include "Orvane/Utils/PageAccessors.h"
#include "Orvane/Utils/TextUtils.h"
#include "Orvane/ViewModels/StateCopies.h"
#include "Orvane/Widgets/View/Intent.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {
namespace {

std::vector<std::string> segmentsOf(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = path.find('.', start);
        segments.emplace_back(path.substr(start, dot - start));
        if (dot == std::string_view::npos)
            return segments;
        start = dot + 1;
    }
}

std::optional<std::string> textAt(const SerializablePage& page, std::string_view key) {
    const SerializablePageElement* element = page.get(key);
    return element ? asStringValue(*element) : std::nullopt;
}

PageRef asPage(const OptionalPageElement& element) {
    if (!element)
        return nullptr;
    const PageRef* page = element->page();
    return page ? *page : nullptr;
}

Task<view::WidgetStatePtr> rethrowing(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    co_return nullptr;
}

// The page of an attachment list: the one at the field's path, or the given page when it is one
// itself.
PageRef attachmentPage(const PageRef& page, const std::string& name) {
    if (PageRef atName = asPage(valueForKeys(page, segmentsOf(name))))
        return atName;
    if (page->containsKey("qyCount") || page->containsKey("qxResults"))
        return page;
    return nullptr;
}

view::WidgetStatePtr refreshAttachment(view::WidgetInternalState& internal,
                                       const view::AttachmentState& state, const PageRef& content) {
    PageRef page = attachmentPage(content, state.name);
    // Content that says nothing of the attachment leaves it as it is.
    if (!page)
        return state.with([](view::AttachmentState&) {});
    std::string fileName;
    std::string attachmentId;
    if (std::optional<std::string> countText = textAt(*page, "qyCount")) {
        std::optional<std::int32_t> count = parseDecimalInt32(*countText);
        if (!count)
            throw NumberFormatException("For input string: \"" + *countText + "\"");
        if (*count > 0) {
            PageRef row = page->getList("qxResults")->getPage(0);
            fileName = row->getString("qyAttachName");
            attachmentId = row->getString("qzInsKey");
        }
    }
    view::AttachmentSubState& attachment = internal.requireAttachment();
    attachment.fileId.clear();
    attachment.attachmentId = attachmentId;
    return state.with([&](view::AttachmentState& copy) {
        copy.value = std::move(fileName);
        copy.filePath.clear();
        copy.status = view::AttachmentState::Ready{};
    });
}

view::WidgetStatePtr refreshSemanticLink(view::WidgetInternalState& internal,
                                         const view::WidgetStatePtr& state,
                                         const view::SemanticLinkState& link, const PageRef& page) {
    view::SemanticLinkSubState& sub = internal.requireSemanticLink();
    const std::vector<std::string> segments = segmentsOf(sub.textReference);
    const SerializablePageElement* first = page->get(segments.front());
    PageRef linked = first ? asPage(*first) : nullptr;
    if (!linked)
        return state;
    std::string text = textAt(*linked, segments.back()).value_or("");
    std::string key = linked->containsKey("qyGUID") ? textAt(*linked, "qyGUID").value_or("")
                                                    : textAt(*linked, "qzInsKey").value_or("");
    sub.previewKey = key;
    view::FieldSubState& field = internal.requireField();
    field.clickIntent = nullptr;
    if (!key.empty() && sub.referenceType.value_or("") != "data")
        field.clickIntent = std::make_shared<view::application::OpenCase>(key);
    const bool clickable = field.clickIntent != nullptr;
    return link.with([&](view::SemanticLinkState& copy) {
        copy.text = std::move(text);
        copy.clickable = clickable;
    });
}

view::WidgetStatePtr refreshLocation(const view::WidgetStatePtr& state,
                                     const view::LocationState& location, const PageRef& page) {
    PageRef stored = asPage(valueForKeys(page, segmentsOf(location.name)));
    if (!stored)
        return state;
    return location.with([&](view::LocationState& copy) {
        copy.value = textAt(*stored, location.addressFieldName).value_or("");
        copy.coordinates = textAt(*stored, location.latLonFieldName).value_or("");
    });
}

view::WidgetStatePtr refreshField(const view::WidgetStatePtr& state, const view::FieldState& field,
                                  const PageRef& page) {
    OptionalPageElement element = valueForKeys(page, segmentsOf(field.name));
    std::optional<std::string> value = element ? asStringValue(*element) : std::nullopt;
    if (!value)
        return state;
    // A phone keeps its parts in step with its value.
    if (const auto* phone = dynamic_cast<const view::PhoneState*>(state.get())) {
        auto [code, number] = CountryCodes::split(*value);
        return phone->with([&](view::PhoneState& copy) {
            copy.value = code + number;
            copy.countryCode = std::move(code);
            copy.domesticNumber = std::move(number);
        });
    }
    return view::copyField(*state, {.value = std::move(*value)});
}

}  // namespace

OptionalPageElement valueForKeys(const PageRef& page, const std::vector<std::string>& segments) {
    if (!page || segments.empty())
        return std::nullopt;
    const std::string& first = segments.front();
    if (segments.size() == 1) {
        const SerializablePageElement* element = page->get(first);
        return element ? OptionalPageElement(*element) : std::nullopt;
    }
    const std::vector<std::string> rest(segments.begin() + 1, segments.end());
    if (std::optional<IndexedSegment> indexed = resolveArray(first)) {
        const SerializablePageElement* element = page->get(indexed->name);
        const ListRef* list = element ? element->list() : nullptr;
        if (list && *list && indexed->index >= 0 &&
            static_cast<std::size_t>(indexed->index) < (*list)->size()) {
            if (PageRef row = asPage((*list)->get(static_cast<std::size_t>(indexed->index)))) {
                if (OptionalPageElement found = valueForKeys(row, rest))
                    return found;
            }
        }
    }
    const SerializablePageElement* element = page->get(first);
    PageRef next = element ? asPage(*element) : nullptr;
    return next ? valueForKeys(next, rest) : std::nullopt;
}

LabelFormat ParseSelectableOptionImpl::labelFormatFor(const FetchMetadata::Result& metadata,
                                                      const std::optional<std::string>& fieldId) {
    if (!fieldId)
        return LabelFormat::Plain;
    auto field = std::find_if(metadata.fields.begin(), metadata.fields.end(),
                              [&](const auto& f) { return f.fieldID == *fieldId; });
    if (field == metadata.fields.end())
        return LabelFormat::Plain;
    return field->fieldType ? toLabelFormat(*field->fieldType) : toDataLabelFormat(field->dataType);
}

std::vector<view::SelectableOption> ParseSelectableOptionImpl::parse(
    const widgets::DataSourceKeys& keys, const FetchMetadata::Result& metadata,
    const std::vector<PageRef>& rows) {
    const std::optional<std::string> secondaryKey =
        keys.secondaryDisplayValueKeys.empty()
            ? std::nullopt
            : std::optional<std::string>(*keys.secondaryDisplayValueKeys.begin());
    const LabelFormat primaryFormat = labelFormatFor(metadata, keys.primaryDisplayValueKey);
    const LabelFormat secondaryFormat = labelFormatFor(metadata, secondaryKey);
    std::vector<view::SelectableOption> options;
    options.reserve(rows.size());
    for (const PageRef& row : rows) {
        std::optional<std::string> key = textAt(*row, keys.identifierValueKey);
        if (!key)
            throw IllegalStateException(keys.identifierValueKey +
                                        " was not found, some data is missing or the "
                                        "configuration is wrong");
        view::SelectableOption option;
        option.key = std::move(*key);
        option.primaryDisplay =
            textAt(*row, keys.primaryDisplayValueKey).value_or(std::string(kMissingText));
        if (secondaryKey)
            option.secondaryDisplay =
                textAt(*row, *secondaryKey).value_or(std::string(kMissingText));
        option.primaryDisplayFormat = primaryFormat;
        option.secondaryDisplayFormat = secondaryFormat;
        options.push_back(std::move(option));
    }
    return options;
}

Task<std::vector<view::SelectableOption>> ParseSelectableOptionImpl::invoke(
    widgets::DataSourceKeys keys, FetchMetadata::Result metadata, std::vector<PageRef> rows) const {
    co_return parse(keys, metadata, rows);
}

view::WidgetStatePtr RefreshFromPageImpl::refresh(view::WidgetInternalState& internalState,
                                                  const view::WidgetStatePtr& state,
                                                  const PageRef& page) {
    if (!page)
        return state;
    if (const auto* attachment = dynamic_cast<const view::AttachmentState*>(state.get()))
        return refreshAttachment(internalState, *attachment, page);
    if (const auto* link = dynamic_cast<const view::SemanticLinkState*>(state.get()))
        return refreshSemanticLink(internalState, state, *link, page);
    if (const auto* location = dynamic_cast<const view::LocationState*>(state.get()))
        return refreshLocation(state, *location, page);
    if (const auto* field = view::stateAs<view::FieldState>(state.get()))
        return refreshField(state, *field, page);
    return state;
}

Task<view::WidgetStatePtr> RefreshFromPageImpl::invoke(view::WidgetInternalState& internalState,
                                                       view::WidgetStatePtr state,
                                                       PageRef page) const {
    // The sub-states are written now, while the caller holds them; the task only hands the
    // record over.
    try {
        return readyTask(refresh(internalState, state, page));
    } catch (...) {
        return rethrowing(std::current_exception());
    }
}

}  // namespace orvane
