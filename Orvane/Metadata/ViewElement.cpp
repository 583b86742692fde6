/*
 * Turns view-metadata JSON into shared, read-only elements. parseViewElement parses the text and
 * hands it to ViewElementSerializer, which picks a page or list record from the template and type
 * inside "config" and otherwise falls back to ElementByType. That one dispatches on the element's
 * own "type" through the registration table, and a type without a row becomes an Unknown that
 * keeps its JSON. Both decoders hold a NestingGuard while they run, so nested elements count
 * towards one limit per thread. Writing elements back is unsupported and throws.
 */
#include "Orvane/Metadata/ViewElement.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "Orvane/Metadata/FieldElements.h"
#include "Orvane/Metadata/Views.h"
#include "Orvane/Model/Response/ViewReference.h"
#include "Platform/Foundation/Mutex.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::views {

namespace {

using Decoder = ElementRef (*)(const JsonElement&);

// Decoded where it will stay: an element record is large, and moving it costs as much as a
// small decode.
template <class T>
ElementRef decodeAs(const JsonElement& element) {
    // Mutable only inside this function: the caller gets a pointer to const. If decoding throws,
    // this pointer frees the half-filled record and nobody sees it.
    auto made = std::make_shared<T>();
    rec::decodeInto(*made, element);
    return ElementRef(std::shared_ptr<const T>(std::move(made)));
}

// Declared ahead because decoderForType returns it for types without a row.
ElementRef decodeUnknown(const JsonElement& element);

struct Registration {
    // Views a string literal from the table below, so the lookup map and registeredElementTypes()
    // can keep views without copying the text.
    std::string_view type;
    Decoder decoder;
};

// The registration table, in the order it is built.
const std::vector<Registration>& registrations() {
    // Never destroyed, as the tables below: views are decoded on engine threads while the
    // process exits.
    static const NoDestructor<std::vector<Registration>> table(std::vector<Registration>{
        {"Address", &decodeAs<Address>},
        {"Attachment", &decodeAs<Attachment>},
        {"AutoComplete", &decodeAs<AutoComplete>},
        {"CaseOperator", &decodeAs<CaseOperator>},
        {"Checkbox", &CheckboxElementCodec::decode},
        {"Currency", &decodeAs<Currency>},
        {"Date", &decodeAs<Date>},
        {"DateTime", &decodeAs<DateTime>},
        {"Decimal", &decodeAs<Decimal>},
        {"DeferLoad", &decodeAs<DeferLoad>},
        {"Dropdown", &decodeAs<Dropdown>},
        {"Email", &decodeAs<Email>},
        {"FileUtility", &decodeAs<FileUtility>},
        {"FlowContainer", &decodeAs<FlowContainer>},
        {"Followers", &decodeAs<Followers>},
        {"Group", &decodeAs<Group>},
        {"Integer", &decodeAs<Integer>},
        {"Location", &decodeAs<Location>},
        {"mobiledetailspage", &decodeAs<MobileDetailsPage>},
        {"Multiselect", &decodeAs<Multiselect>},
        {"Percentage", &decodeAs<Percentage>},
        {"Phone", &decodeAs<Phone>},
        {"RadioButtons", &decodeAs<RadioButtons>},
        {"reference", &decodeAs<Reference>},
        {"Region", &decodeAs<Region>},
        {"RichText", &decodeAs<RichText>},
        {"Ripple", &decodeAs<Ripple>},
        {"ScalarList", &decodeAs<ScalarList>},
        {"SemanticLink", &decodeAs<SemanticLink>},
        {"SimpleTableSelect", &decodeAs<SimpleTableSelect>},
        {"Stages", &decodeAs<Stages>},
        {"Text", &decodeAs<Text>},
        {"TextArea", &decodeAs<TextArea>},
        {"TextContent", &decodeAs<TextContent>},
        {"TextInput", &decodeAs<TextInput>},
        {"Time", &decodeAs<Time>},
        {"Todo", &decodeAs<Todo>},
        {"URL", &decodeAs<Url>},
        {"UserDataReference", &decodeAs<UserDataReference>},
        {"UserReference", &decodeAs<UserReference>},
        {"Utility", &decodeAs<Utility>},
        {"View", &decodeAs<View>},
    });
    return *table;
}

// The match is exact, letter case included: "URL" finds its decoder while "url" gets
// decodeUnknown. Template names, in contrast, are compared without regard to case.
Decoder decoderForType(std::string_view type) {
    static const NoDestructor<std::unordered_map<std::string_view, Decoder>> byType([] {
        std::unordered_map<std::string_view, Decoder> map;
        for (const Registration& r : registrations()) {
            // emplace keeps the first row if a type is ever listed twice.
            map.emplace(r.type, r.decoder);
        }
        return map;
    }());
    auto it = byType->find(type);
    return it == byType->end() ? &decodeUnknown : it->second;
}

// The returned reference borrows from the element, which must outlive it.
const JsonObject& requireObject(const JsonElement& element, std::string_view what) {
    if (!element.isObject()) {
        throw JsonDecodingException("Expected an object for " + std::string(what) + ", but found " +
                                    std::string(element.kindName()));
    }
    return element.asObject();
}

// The text of a primitive member, or nullopt when absent; containers fail.
std::optional<std::string> primitiveMember(const JsonObject& object, std::string_view key) {
    const JsonElement* member = object.find(key);
    if (!member) {
        return std::nullopt;
    }
    if (!member->isLiteral()) {
        throw JsonDecodingException("Expected a primitive for '" + std::string(key) +
                                    "', but found " + std::string(member->kindName()));
    }
    return member->literalContent();
}

// Counts the elements being decoded on this thread, so that hostile nesting fails cleanly.
class NestingGuard {
  public:
    NestingGuard() {
        // A constructor that throws gets no destructor call, so the increment is undone here.
        // Otherwise each refused document would leave this thread's count one too high, and later
        // documents would fail early. Exactly kMaxElementNesting levels are accepted; the next one
        // throws.
        if (++depth_ > kMaxElementNesting) {
            --depth_;
            throw JsonDecodingException("View metadata nests elements deeper than " +
                                        std::to_string(kMaxElementNesting) + " levels");
        }
    }
    ~NestingGuard() { --depth_; }
    // A copy would decrement a second time for a single increment.
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

  private:
    static thread_local std::size_t depth_;
};
thread_local std::size_t NestingGuard::depth_ = 0;

ElementRef decodeUnknown(const JsonElement& element) {
    const JsonObject& object = requireObject(element, "an element");
    auto unknown = std::make_shared<Unknown>();
    std::optional<std::string> type = primitiveMember(object, "type");
    // ElementByType::decode relies on this throw to report an element without a "type".
    if (!type) {
        throw MissingFieldException({"type"}, "Unknown");
    }
    unknown->type = std::move(*type);
    // Presence of the key decides, not its value. For
    // {"type":"Foo","name":"a","config":{"label":"b"}} the name is "a" and the label is not read;
    // without "name" it would come from the label.
    if (object.contains("name")) {
        unknown->name = primitiveMember(object, "name");
    }
    if (const JsonElement* config = object.find("config")) {
        // Even for an unknown type, a "config" that is not an object fails the decode instead of
        // being ignored.
        const JsonObject& configObject = requireObject(*config, "'config'");
        if (!object.contains("name")) {
            if (const JsonElement* label = configObject.find("label")) {
                unknown->name = fromJson<AnnotatedStringCodec>(*label).value();
            }
        }
        if (const JsonElement* visibility = configObject.find("visibility")) {
            unknown->visibility = fromJson<AnnotatedStringCodec>(*visibility);
        }
    }
    // Keeps the whole element, including keys not picked out above.
    unknown->json = element;
    return ElementRef(std::shared_ptr<const Unknown>(std::move(unknown)));
}

veltra::Mutex& logMutex() {
    static NoDestructor<veltra::Mutex> mutex;
    return *mutex;
}

// Call only with logMutex() held, as both users below do; the lock covers the reference for as
// long as it is used.
MetadataErrorLog& errorLog() {
    static NoDestructor<MetadataErrorLog> log;
    return *log;
}

}  // namespace

ElementRef ElementByType::decode(const JsonElement& element) {
    // Taken before anything else, so that the level stays counted while the chosen decoder works
    // through nested elements.
    NestingGuard guard;
    const JsonObject& object = requireObject(element, "a view element");
    const JsonElement* type = object.find("type");
    if (!type) {
        return decodeUnknown(element);  // fails: "type" is required
    }
    if (!type->isLiteral()) {
        throw JsonDecodingException("Expected a primitive for 'type', but found " +
                                    std::string(type->kindName()));
    }
    // A null type is not looked up as text; it goes straight to the fallback.
    if (type->isNull()) {
        return decodeUnknown(element);
    }
    if (type->isString()) {
        return decoderForType(type->asString())(element);
    }
    // A number or boolean is looked up by its text, just like a string.
    return decoderForType(type->literalContent())(element);
}

void ElementByType::encode(JsonWriter&, const ElementRef&) {
    throw UnsupportedOperationException("View metadata is never written");
}

std::vector<ElementRef> ElementList::decode(const JsonElement& element) {
    if (!element.isArray()) {
        throw JsonDecodingException("Expected an array of view elements, but found " +
                                    std::string(element.kindName()));
    }
    const JsonArray& array = element.asArray();
    std::vector<ElementRef> out;
    out.reserve(array.size());
    for (const JsonElement& item : array) {
        // Order is kept. An item that fails to decode throws out of the loop, so the whole list is
        // lost rather than the one item; an empty array gives an empty vector.
        out.push_back(ElementByType::decode(item));
    }
    return out;
}

void ElementList::encode(JsonWriter&, const std::vector<ElementRef>&) {
    throw UnsupportedOperationException("View metadata is never written");
}

ElementRef CheckboxElementCodec::decode(const JsonElement& element) {
    // Most checkboxes are single ones: a list's keys are looked for before a list is tried.
    if (!meta::hasRequiredKeys<CheckboxList>(element)) {
        return decodeAs<Checkbox>(element);
    }
    try {
        // Only serialization failures lead to the second attempt; other exceptions pass through.
        // If the single form fails as well, the caller sees its error and not the list's.
        return decodeAs<CheckboxList>(element);
    } catch (const SerializationException&) {
        // Not every key of a list: a single checkbox.
    }
    return decodeAs<Checkbox>(element);
}

ViewElementSerializer::Decoder ViewElementSerializer::selectDeserializer(
    const JsonElement& element) {
    const JsonObject& object = requireObject(element, "a view element");
    std::optional<std::string> templateName;
    std::string kind;
    if (const JsonElement* config = object.find("config")) {
        const JsonObject& configObject = requireObject(*config, "'config'");
        templateName = primitiveMember(configObject, "template");
        // This is the "type" inside "config", not the element's own "type" that ElementByType
        // reads. An absent one becomes empty text, which matches nothing below.
        kind = primitiveMember(configObject, "type").value_or("");
    }
    if (templateName) {
        // The text is the template name in the JSON and need not equal the record's name:
        // "MobileListView" decodes as MobileListPage.
        static constexpr std::pair<std::string_view, Decoder> kByTemplate[] = {
            {"MobileDetailsPage", &decodeAs<MobileDetailsPage>},
            {"MobileListView", &decodeAs<MobileListPage>},
            {"DataReference", &decodeAs<DataReference>},
            {"ListView", &decodeAs<ListView>},
            {"ListPage", &decodeAs<ListPage>},
            {"CaseView", &decodeAs<CaseView>},
        };
        for (const auto& [name, decoder] : kByTemplate) {
            // A template that matches no row is not an error. "listview" selects ListView, while
            // "Foo" falls through to the type check below and then to ElementByType.
            if (equalsIgnoringASCIICase(*templateName, name)) {
                return decoder;
            }
        }
    }
    if (equalsIgnoringASCIICase(kind, "multirecordlist")) {
        return &decodeAs<MultiRecordList>;
    }
    return &ElementByType::decode;
}

ElementRef ViewElementSerializer::decode(const JsonElement& element) {
    // An element that falls back to ElementByType::decode takes a second level there, so it counts
    // twice towards the limit.
    NestingGuard guard;
    return selectDeserializer(element)(element);
}

void ViewElementSerializer::encode(JsonWriter&, const ElementRef&) {
    throw UnsupportedOperationException("View metadata is never written");
}

// Lists the types in the order of the registration table, built from it on first use so the two
// cannot drift apart.
const std::vector<std::string_view>& registeredElementTypes() {
    static const NoDestructor<std::vector<std::string_view>> types([] {
        std::vector<std::string_view> out;
        for (const Registration& r : registrations()) {
            out.push_back(r.type);
        }
        return out;
    }());
    return *types;
}

std::int32_t identityHash(const void* address) {
    const auto bits = reinterpret_cast<std::uintptr_t>(address);
    // Folds the upper half of the address into the lower: 0x7f12345678 gives 0x12345678 ^ 0x7f =
    // 0x12345607. Different addresses can share a hash, so it does not identify an object
    // uniquely.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits ^ (bits >> 32)));
}

std::string identityText(std::string_view className, const void* address) {
    char hex[32];
    // The cast to unsigned prints a negative hash as its bit pattern, so -1 gives "ffffffff".
    // Leading zeros are not written. For "Time" and the hash 0x12345607 the text ends in
    // "Time@12345607".
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(identityHash(address)));
    return "com.veltra.mobile.orvane.nzt.views." + std::string(className) + "@" + hex;
}

void setMetadataErrorLog(MetadataErrorLog log) {
    veltra::MutexLock lock(logMutex());
    // Storing an empty log turns logging off, since logMetadataError tests its copy before calling
    // it.
    errorLog() = std::move(log);
}

void logMetadataError(std::string_view message, const Throwable& error) {
    MetadataErrorLog log;
    {
        veltra::MutexLock lock(logMutex());
        // The log is copied under the lock and called after its release, so a log that itself
        // calls back into these functions does not deadlock and a slow one does not block other
        // threads. A log replaced in between may still receive this message.
        log = errorLog();
    }
    if (log) {
        log("ViewElement", message, error);
    }
}

JsonElement viewReferenceJson(const ViewReference& reference) {
    return encodeJsonElement(reference);
}

ElementRef parseViewElement(std::string_view text) {
    JsonElement element;
    try {
        // Only malformed JSON text is logged here, and the same exception then goes on to the
        // caller. Errors from decoding the parsed element, below the try block, reach the caller
        // without being logged.
        element = parseJson(text);
    } catch (const Throwable& error) {
        logMetadataError("Parsing json failed.", error);
        throw;
    }
    return fromJson<ViewElementSerializer>(element);
}

const AnnotatedString* findInheritedProp(const std::vector<InheritedProp>& props,
                                         std::string_view prop) {
    // The first entry with a matching prop wins. The returned pointer leads into props, so it is
    // valid only while that vector lives unchanged; nullptr means no match.
    for (const InheritedProp& entry : props) {
        if (entry.prop == prop) {
            return &entry.value;
        }
    }
    return nullptr;
}

}  // namespace orvane::views
