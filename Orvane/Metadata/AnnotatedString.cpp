/*
 * Turns metadata strings into typed annotated strings and back. Both parse and the codec's decode
 * go through findTag, which splits off a known tag, and make, which builds the variant alternative
 * for the tag's kind. Writing goes the other way, from the kind's number to a prefix in
 * kKindNames. The enum, the variant and kKindNames must therefore list the kinds in one order.
 */
#include "Orvane/Metadata/AnnotatedString.h"

#include <array>
#include <optional>
#include <utility>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Metadata/MetadataCodecs.h"
#include "Orvane/Model/Json.h"

namespace orvane::views {

namespace {

// Several texts may share a kind: "@CA .Name" is read as a property reference and so written back
// as "@P .Name".
struct Tag {
    std::string_view text;
    AnnotationKind kind;
};

// Tags read, compared exactly.
constexpr std::array<Tag, 11> kTags{{
    {"@P", AnnotationKind::PropertyReference},
    {"@CA", AnnotationKind::PropertyReference},
    {"@ATTACHMENT", AnnotationKind::PropertyReference},
    {"@L", AnnotationKind::LocalizedReference},
    {"@E", AnnotationKind::ClientExpression},
    {"@W", AnnotationKind::WhenReference},
    {"@ASSOCIATED", AnnotationKind::AssociatedValue},
    {"@DATASOURCE", AnnotationKind::DatasourceValue},
    {"@USER", AnnotationKind::UserReferenceValue},
    {"@FILTERED_LIST", AnnotationKind::FilteredList},
    {"@PARAGRAPH", AnnotationKind::ParagraphValue},
}};

// The position in kKindNames stands for the kind, which an entry does not store: DirectValue is
// number 5 and takes the sixth entry.
struct KindName {
    std::string_view name;
    std::string_view prefix;  // written before the text
};

// By kind. User references, paragraphs and filtered lists are never written by the engine; they
// are written with the tags they are read from, so that they read back unchanged.
constexpr std::array<KindName, 10> kKindNames{{
    {"PropertyReference", "@P "},
    {"LocalizedReference", "@L "},
    {"ClientExpression", "@E "},
    {"WhenReference", "@W "},
    {"AssociatedValue", "@ASSOCIATED "},
    {"DirectValue", ""},
    {"DatasourceValue", "@DATASOURCE "},
    {"UserReferenceValue", "@USER "},
    {"ParagraphValue", "@PARAGRAPH "},
    {"FilteredList", "@FILTERED_LIST "},
}};

// One instance per alternative, all with the same signature, so that they fit in one array of
// function pointers.
template <std::size_t I>
AnnotatedString makeKind(std::string value) {
    return std::variant_alternative_t<I, AnnotatedString::Variant>(std::move(value));
}

template <std::size_t... I>
constexpr auto kindFactories(std::index_sequence<I...>) {
    return std::array<AnnotatedString (*)(std::string), sizeof...(I)>{&makeKind<I>...};
}

// Turns a kind known only at run time into a fixed alternative: the kind's number selects the
// makeKind instance with that index.
AnnotatedString make(AnnotationKind kind, std::string value) {
    static constexpr auto factories =
        kindFactories(std::make_index_sequence<std::variant_size_v<AnnotatedString::Variant>>());
    return factories[static_cast<std::size_t>(kind)](std::move(value));
}

// The kind of a tagged text and where its value starts; nullopt for a direct value.
std::optional<std::pair<AnnotationKind, std::size_t>> findTag(std::string_view text) {
    if (text.empty() || text.front() != '@') {
        return std::nullopt;
    }
    // In "@P .Name" the blank is at 2, so the tag is "@P" and the value starts at 3. Only this
    // blank is dropped; a second one would belong to the value.
    const std::size_t blank = text.find(' ');
    // A bare "@P" has no value part and stays a direct value.
    if (blank == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view tag = text.substr(0, blank);
    for (const Tag& known : kTags) {
        if (known.text == tag) {
            return std::pair{known.kind, blank + 1};
        }
    }
    // An unknown tag is no error: the whole text, "@" included, becomes a direct value.
    return std::nullopt;
}

}  // namespace

AnnotatedString AnnotatedString::parse(std::string text) {
    if (const auto tagged = findTag(text)) {
        return make(tagged->first, text.substr(tagged->second));
    }
    return DirectValue(std::move(text));
}

const std::string& AnnotatedString::value() const {
    // The lambda's explicit return type keeps this a reference into the variant; a deduced type
    // would return a copy.
    return std::visit([](const auto& a) -> const std::string& { return a.value; }, variant_);
}

// The result is a view into this object's text, so it must not outlive the object or a change to
// it. Only one dot goes: "..A" gives ".A".
std::string_view AnnotatedString::name() const {
    std::string_view text = value();
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
    }
    return text;
}

std::string AnnotatedString::write() const {
    const std::string_view prefix = kKindNames[static_cast<std::size_t>(kind())].prefix;
    std::string out;
    out.reserve(prefix.size() + value().size());
    out.append(prefix).append(value());
    return out;
}

std::int32_t AnnotatedString::hashCode() const {
    return unifiedHashCode(value());
}

std::string AnnotatedString::toString() const {
    std::string out(kindName(kind()));
    out.append("(value=").append(value()).append(")");
    return out;
}

std::string_view kindName(AnnotationKind kind) {
    return kKindNames[static_cast<std::size_t>(kind)].name;
}

AnnotatedString AnnotatedStringCodec::decode(const JsonElement& element) {
    if (!element.isString()) {
        // Numbers and booleans have their text made by the lenient codec first, then go through
        // the same tag check.
        return AnnotatedString::parse(LenientString::decode(element));
    }
    // Only the value after the tag is copied out of the JSON.
    const std::string_view text = element.asString();
    if (const auto tagged = findTag(text)) {
        return make(tagged->first, std::string(text.substr(tagged->second)));
    }
    return DirectValue(std::string(text));
}

void AnnotatedStringCodec::encode(JsonWriter& writer, const AnnotatedString& value) {
    writer.string(value.write());
}

}  // namespace orvane::views
