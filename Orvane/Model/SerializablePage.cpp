/*
 * Implements the JSON-like value tree of pages (name to element), lists and scalars: access,
 * change, equality, hashing, text output and conversion from and to JSON. An element holds one of
 * six kinds in a variant, and lists and pages are held by shared pointers, so copying an element
 * shares its nested containers. JSON arrives either from a JsonElement tree or straight from text
 * through PageSink, and both ways apply the same number and null rules. Null exists as an empty
 * optional inside lists, while a page leaves out a member that is null. Typed getters throw
 * instead of converting.
 */
#include "Orvane/Model/SerializablePage.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/DataKernel/YDate.h"
#include "Orvane/Model/JsonEventBuilder.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/NumberText.h"

namespace orvane {

namespace {

std::string quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

// Marked noreturn so that getters can end with this call and need no return value after it.
[[noreturn]] void wrongKind(std::string_view what, SerializablePageElement::Kind found,
                            std::string_view expected) {
    throw TypeCastException(std::string(what) + " is " +
                            std::string(SerializablePageElement::kindName(found)) + ", not " +
                            std::string(expected));
}

// Folds the 64 bits into 32 by combining the upper and lower halves with exclusive or: 1.0 has the
// bits 0x3FF0000000000000 and hashes to 0x3FF00000. Working on bits keeps it in step with
// DoublePrimitive::operator==.
std::int32_t hashOfDouble(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return static_cast<std::int32_t>(bits ^ (bits >> 32));
}

// Depends on the order of items, and a null item counts as 0. An empty list gives 1, a list of one
// null gives 31, and the integers 1 and 2 give 31 * (31 * 1 + 1) + 2 = 994. The sum is unsigned
// because overflow must wrap, which signed arithmetic doesn't define.
std::int32_t hashOfItems(const SerializableList& list) {
    std::uint32_t h = 1;
    for (const OptionalPageElement& item : list) {
        h = 31 * h + static_cast<std::uint32_t>(item ? item->hashCode() : 0);
    }
    return static_cast<std::int32_t>(h);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scalars and elements

StringPrimitive::StringPrimitive(const YDate& date) : value(date.toString()) {}
StringPrimitive::StringPrimitive(const YDateTime& dateTime) : value(dateTime.toString()) {}

// Compares bits, not numbers: a NaN equals a NaN with the same bits, and 0.0 differs from -0.0.
// With the usual operator a page holding a NaN would not equal a copy of itself.
bool DoublePrimitive::operator==(const DoublePrimitive& other) const {
    return std::memcmp(&value, &other.value, sizeof value) == 0;
}

SerializablePageElement::SerializablePageElement(ListRef list) : value_(std::move(list)) {
    // Checks the variant and not the parameter, which has been moved from by now. Since null is
    // refused here, the other methods dereference the list without a test.
    if (!std::get<ListRef>(value_)) {
        throw NullValueException("A page element cannot be a null list");
    }
}

SerializablePageElement::SerializablePageElement(PageRef page) : value_(std::move(page)) {
    if (!std::get<PageRef>(value_)) {
        throw NullValueException("A page element cannot be a null page");
    }
}

// Converts to the const reference type and delegates, so the null check of the PageRef constructor
// applies here too.
SerializablePageElement::SerializablePageElement(std::shared_ptr<MutableSerializablePage> page)
    : SerializablePageElement(PageRef(std::move(page))) {}

SerializablePageElement::SerializablePageElement(std::shared_ptr<MutableSerializableList> list)
    : SerializablePageElement(ListRef(std::move(list))) {}

// The scalar accessors return a pointer into the element, or null when it holds another kind. The
// pointer is good as long as the element lives and isn't assigned to.
const std::string* SerializablePageElement::string() const {
    const auto* p = std::get_if<StringPrimitive>(&value_);
    return p ? &p->value : nullptr;
}

const double* SerializablePageElement::doubleValue() const {
    const auto* p = std::get_if<DoublePrimitive>(&value_);
    return p ? &p->value : nullptr;
}

const bool* SerializablePageElement::boolean() const {
    const auto* p = std::get_if<BooleanPrimitive>(&value_);
    return p ? &p->value : nullptr;
}

const std::int32_t* SerializablePageElement::integer() const {
    const auto* p = std::get_if<IntPrimitive>(&value_);
    return p ? &p->value : nullptr;
}

const ListRef* SerializablePageElement::list() const {
    return std::get_if<ListRef>(&value_);
}

const PageRef* SerializablePageElement::page() const {
    return std::get_if<PageRef>(&value_);
}

std::string_view SerializablePageElement::kindName(Kind kind) {
    switch (kind) {
        case Kind::String:
            return "StringPrimitive";
        case Kind::Double:
            return "DoublePrimitive";
        case Kind::Boolean:
            return "BooleanPrimitive";
        case Kind::Int:
            return "IntPrimitive";
        case Kind::List:
            return "SerializableList";
        case Kind::Page:
            return "SerializablePage";
    }
    return "";
}

// Builds a JSON tree by recursion through lists and pages; writeJson takes the same path but
// writes directly to the writer, with no tree in between.
JsonElement SerializablePageElement::toJson() const {
    switch (kind()) {
        case Kind::String:
            return JsonElement::fromString(*string());
        case Kind::Double:
            return JsonElement::fromDouble(*doubleValue());
        case Kind::Boolean:
            return JsonElement::fromBool(*boolean());
        case Kind::Int:
            return JsonElement::fromInt(*integer());
        case Kind::List:
            return (*list())->toJson();
        case Kind::Page:
            return (*page())->toJson();
    }
    return JsonElement();
}

void SerializablePageElement::writeJson(JsonWriter& writer) const {
    switch (kind()) {
        case Kind::String:
            writer.string(*string());
            return;
        case Kind::Double:
            writer.number(*doubleValue());
            return;
        case Kind::Boolean:
            writer.boolean(*boolean());
            return;
        case Kind::Int:
            writer.integer(*integer());
            return;
        case Kind::List:
            (*list())->writeJson(writer);
            return;
        case Kind::Page:
            (*page())->writeJson(writer);
            return;
    }
}

// Scalars give their bare text, so a string comes back without quotes or escapes; a list or page
// gives its JSON text.
std::string SerializablePageElement::toStr() const {
    switch (kind()) {
        case Kind::String:
            return *string();
        case Kind::Double:
            return doubleToText(*doubleValue());
        case Kind::Boolean:
            return *boolean() ? "true" : "false";
        case Kind::Int:
            return std::to_string(*integer());
        case Kind::List:
        case Kind::Page:
            break;
    }
    // Lists and pages leave the switch by break and are written here; out is complete once
    // writeJson returns.
    std::string out;
    JsonWriter writer(out);
    writeJson(writer);
    return out;
}

std::string SerializablePageElement::descriptionString() const {
    // The word is picked by the variant's index, so this array has to follow the order of the
    // variant's alternatives.
    static constexpr std::string_view kWords[] = {"string", "double", "boolean",
                                                  "int",    "list",   "page"};
    return std::string(kWords[value_.index()]) + ": \"" + toStr() + "\"";
}

// Shows scalars with their kind, unlike toStr: a list of the integer 5 and a null prints as
// [IntPrimitive(value=5), null]. A page prints as its JSON text, so the values inside it carry no
// kind names.
std::string SerializablePageElement::toString() const {
    if (kind() == Kind::Page) {
        return (*page())->toString();
    }
    if (kind() == Kind::List) {
        std::string out = "[";
        bool first = true;
        for (const OptionalPageElement& item : **list()) {
            if (!first) {
                out += ", ";
            }
            first = false;
            out += item ? item->toString() : "null";
        }
        return out + "]";
    }
    return std::string(kindName(kind())) + "(value=" + toStr() + ")";
}

// Must agree with operator==: elements that compare equal need the same hash. A change to how a
// kind is compared therefore calls for a look at its case here.
std::int32_t SerializablePageElement::hashCode() const {
    switch (kind()) {
        case Kind::String:
            return unifiedHashCode(*string());
        case Kind::Double:
            return hashOfDouble(*doubleValue());
        case Kind::Boolean:
            return *boolean() ? 1231 : 1237;
        case Kind::Int:
            return *integer();
        case Kind::List:
            return hashOfItems(**list());
        case Kind::Page:
            return (*page())->hashCode();
    }
    return 0;
}

// Two lists are settled by the pointer first, which spares the walk when both elements share one
// list. Since the items alone are compared, a mutable and an immutable list with the same items
// are equal.
bool SerializablePageElement::operator==(const SerializablePageElement& other) const {
    const ListRef* a = list();
    const ListRef* b = other.list();
    if (a != nullptr && b != nullptr) {
        // By content, element by element, like pages: equal text reads as equal values.
        return *a == *b || (*a)->items() == (*b)->items();
    }
    // Variants that hold different alternatives are unequal, so the integer 1 doesn't equal the
    // double 1.0.
    return value_ == other.value_;
}

// ---------------------------------------------------------------------------------------------
// Lists

const OptionalPageElement& SerializableList::get(std::size_t index) const {
    // The index is unsigned, so one comparison covers the whole range; on an empty list even index
    // 0 throws. The reference returned points into the list and ends with a change that moves its
    // items.
    if (index >= items_.size()) {
        throw IndexOutOfBoundsException("Index " + std::to_string(index) +
                                        " out of bounds for length " +
                                        std::to_string(items_.size()));
    }
    return items_[index];
}

// Tells three failures apart: an index out of range, a null item (NoSuchElementException) and an
// item of another kind (TypeCastException).
PageRef SerializableList::getPage(std::size_t index) const {
    const OptionalPageElement& item = get(index);
    if (!item) {
        throw NoSuchElementException(std::to_string(index));
    }
    if (const PageRef* page = item->page()) {
        return *page;
    }
    wrongKind("Element " + std::to_string(index), item->kind(), "SerializablePage");
}

bool SerializableList::contains(const OptionalPageElement& element) const {
    return indexOf(element) >= 0;
}

// Finds the first equal item, or gives -1. An empty optional equals an empty optional, so passing
// one searches for the first null.
std::int64_t SerializableList::indexOf(const OptionalPageElement& element) const {
    auto it = std::find(items_.begin(), items_.end(), element);
    return it == items_.end() ? -1 : it - items_.begin();
}

std::int64_t SerializableList::lastIndexOf(const OptionalPageElement& element) const {
    auto it = std::find(items_.rbegin(), items_.rend(), element);
    // The reverse iterator counts from the end, so its distance is turned back into an index: with
    // 5 items and the last match at index 3, the distance is 1 and 5 - 1 - 1 = 3.
    return it == items_.rend()
               ? -1
               : static_cast<std::int64_t>(items_.size()) - 1 - (it - items_.rbegin());
}

// Covers from up to but not including to: subList(1, 3) gives the items 1 and 2, and equal bounds
// give an empty result. The result is a copy, so later changes to this list don't reach it, though
// nested pages and lists stay shared.
std::vector<OptionalPageElement> SerializableList::subList(std::size_t from, std::size_t to) const {
    // Testing from > to first means that the check of to against the size also bounds from.
    if (from > to || to > items_.size()) {
        throw IndexOutOfBoundsException("fromIndex: " + std::to_string(from) +
                                        ", toIndex: " + std::to_string(to) +
                                        ", size: " + std::to_string(items_.size()));
    }
    return {items_.begin() + static_cast<std::ptrdiff_t>(from),
            items_.begin() + static_cast<std::ptrdiff_t>(to)};
}

JsonElement SerializableList::toJson() const {
    JsonArray array;
    array.reserve(items_.size());
    for (const OptionalPageElement& item : items_) {
        array.push_back(item ? item->toJson() : JsonElement());
    }
    return JsonElement(std::move(array));
}

void SerializableList::writeJson(JsonWriter& writer) const {
    writer.beginArray();
    for (const OptionalPageElement& item : items_) {
        // Nulls are written out and not skipped, so the items after them keep their index.
        if (item) {
            item->writeJson(writer);
        } else {
            writer.null();
        }
    }
    writer.endArray();
}

std::shared_ptr<MutableSerializableList> MutableSerializableList::make(Items items) {
    return std::make_shared<MutableSerializableList>(std::move(items));
}

void MutableSerializableList::add(std::size_t index, OptionalPageElement element) {
    // An index equal to the size is allowed and appends. With 3 items, 3 appends, while 4 goes to
    // get(), which throws.
    if (index > items_.size()) {
        get(index);  // throws the out-of-bounds error
    }
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
}

void MutableSerializableList::addAll(const Items& elements) {
    items_.insert(items_.end(), elements.begin(), elements.end());
}

// The bare get() serves as the bounds check. Unlike add, an index equal to the size throws, as
// there is no item to replace.
void MutableSerializableList::set(std::size_t index, OptionalPageElement element) {
    get(index);
    items_[index] = std::move(element);
}

OptionalPageElement MutableSerializableList::removeAt(std::size_t index) {
    // Copied before the erase, because get() returns a reference to the slot that is about to go.
    OptionalPageElement removed = get(index);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}

// Removes the first equal item and leaves later duplicates. An empty optional removes the first
// null.
bool MutableSerializableList::remove(const OptionalPageElement& element) {
    auto it = std::find(items_.begin(), items_.end(), element);
    if (it == items_.end()) {
        return false;
    }
    items_.erase(it);
    return true;
}

std::shared_ptr<MutableSerializablePage> MutableSerializableList::getPage(std::size_t index) const {
    PageRef page = SerializableList::getPage(index);
    // Has to come before the casts below, since static_pointer_cast checks nothing at run time. A
    // page that was built immutable ends in a TypeCastException.
    if (!page->isMutable()) {
        wrongKind("Element " + std::to_string(index), SerializablePageElement::Kind::Page,
                  "MutableSerializablePage");
    }
    // A mutable list hands out the mutable pages stored in it.
    return std::const_pointer_cast<MutableSerializablePage>(
        std::static_pointer_cast<const MutableSerializablePage>(page.shared()));
}

// ---------------------------------------------------------------------------------------------
// Pages

PageRef SerializablePage::make(Map map) {
    return PageRef(std::make_shared<const SerializablePage>(std::move(map)));
}

// Follows the serializer's rules: null and non-objects throw, and null members are dropped.
PageRef SerializablePage::fromJson(const JsonElement& object) {
    return SerializablePageSerializer::decode(object);
}

// Copies the names in the map's order. values() walks the same map, so the two results match by
// position as long as the page isn't changed in between.
std::vector<std::string> SerializablePage::keys() const {
    std::vector<std::string> out;
    out.reserve(map_.size());
    for (const auto& [k, v] : map_) {
        out.push_back(k);
    }
    return out;
}

std::vector<SerializablePageElement> SerializablePage::values() const {
    std::vector<SerializablePageElement> out;
    out.reserve(map_.size());
    for (const auto& [k, v] : map_) {
        out.push_back(v);
    }
    return out;
}

// Looks at the entries one by one using element equality, so a list is found by its content and
// not by identity.
bool SerializablePage::containsValue(const SerializablePageElement& element) const {
    return std::any_of(map_.begin(), map_.end(),
                       [&](const auto& e) { return e.second == element; });
}

// Common entry of the typed getters: a missing name throws NullValueException here, while a
// present element of the wrong kind is left to the getter, which throws TypeCastException.
const SerializablePageElement& SerializablePage::require(std::string_view name) const {
    const SerializablePageElement* element = map_.get(name);
    if (element == nullptr) {
        throw NullValueException("No element under " + quoted(name));
    }
    return *element;
}

// Returns a reference into the page, so it must not outlive the entry; replacing or removing the
// entry ends it.
const std::string& SerializablePage::getString(std::string_view name) const {
    const SerializablePageElement& element = require(name);
    if (const std::string* s = element.string()) {
        return *s;
    }
    wrongKind("Element " + quoted(name), element.kind(), "StringPrimitive");
}

// No conversion takes place: the string "true" and the integer 1 both raise TypeCastException.
bool SerializablePage::getBoolean(std::string_view name) const {
    const SerializablePageElement& element = require(name);
    if (const bool* b = element.boolean()) {
        return *b;
    }
    wrongKind("Element " + quoted(name), element.kind(), "BooleanPrimitive");
}

PageRef SerializablePage::getPage(std::string_view name) const {
    const SerializablePageElement& element = require(name);
    if (const PageRef* page = element.page()) {
        return *page;
    }
    wrongKind("Element " + quoted(name), element.kind(), "SerializablePage");
}

ListRef SerializablePage::getList(std::string_view name) const {
    const SerializablePageElement& element = require(name);
    if (const ListRef* list = element.list()) {
        return *list;
    }
    wrongKind("Element " + quoted(name), element.kind(), "SerializableList");
}

JsonElement SerializablePage::toJson() const {
    JsonObject object;
    object.reserve(map_.size());
    for (const auto& [k, v] : map_) {
        object.insertOrAssign(k, v.toJson());
    }
    return JsonElement(std::move(object));
}

void SerializablePage::writeJson(JsonWriter& writer) const {
    writer.beginObject();
    // Needs no null case, unlike the list version: the map holds elements, not optional ones.
    for (const auto& [k, v] : map_) {
        writer.key(k);
        v.writeJson(writer);
    }
    writer.endObject();
}

std::string SerializablePage::toString() const {
    std::string out;
    JsonWriter writer(out);
    writeJson(writer);
    return out;
}

// Adds up one term per entry, the hash of the name combined with that of the value, so the order
// of entries has no influence and an empty page gives 0. The unsigned sum wraps on overflow.
std::int32_t SerializablePage::hashCode() const {
    std::uint32_t h = 0;
    for (const auto& [k, v] : map_) {
        h += static_cast<std::uint32_t>(unifiedHashCode(k) ^ v.hashCode());
    }
    return static_cast<std::int32_t>(h);
}

// Mutability is part of equality: a mutable and an immutable page with the same entries are
// unequal, although their hash codes match. Lists make no such difference.
bool SerializablePage::operator==(const SerializablePage& other) const {
    if (this == &other) {
        return true;
    }
    return isMutable() == other.isMutable() && map_ == other.map_;
}

std::shared_ptr<MutableSerializablePage> MutableSerializablePage::make(Map map) {
    return std::make_shared<MutableSerializablePage>(std::move(map));
}

std::optional<SerializablePageElement> MutableSerializablePage::put(
    std::string name, SerializablePageElement element) {
    // A known name is replaced in place and keeps its position; a new one is appended. The lookup
    // must come first, so that append doesn't get a name the map already has.
    if (SerializablePageElement* existing = map_.get(name)) {
        // The old element has to be moved out before the new one is assigned over it.
        std::optional<SerializablePageElement> previous = std::move(*existing);
        *existing = std::move(element);
        return previous;
    }
    map_.append(std::move(name), std::move(element));
    return std::nullopt;
}

void MutableSerializablePage::putAll(const Map& entries) {
    // Goes through put, so an entry with a known name replaces the old one.
    for (const auto& [k, v] : entries) {
        put(k, v);
    }
}

std::optional<SerializablePageElement> MutableSerializablePage::remove(std::string_view name) {
    auto it = map_.find(name);
    if (it == map_.end()) {
        return std::nullopt;
    }
    // Taken before the erase, which destroys the entry behind the iterator.
    std::optional<SerializablePageElement> removed = std::move(it->second);
    map_.erase(it);
    return removed;
}

// The set overloads store the kind that follows from the C++ type of the value, so 1 becomes an
// IntPrimitive and 1.0 a DoublePrimitive. The replaced element that put returns is dropped.
void MutableSerializablePage::set(std::string name, bool value) {
    put(std::move(name), BooleanPrimitive{value});
}

void MutableSerializablePage::set(std::string name, std::int32_t value) {
    put(std::move(name), IntPrimitive{value});
}

void MutableSerializablePage::set(std::string name, double value) {
    put(std::move(name), DoublePrimitive{value});
}

void MutableSerializablePage::set(std::string name, std::string value) {
    put(std::move(name), StringPrimitive(std::move(value)));
}

void MutableSerializablePage::set(std::string name, std::shared_ptr<MutableSerializablePage> page) {
    put(std::move(name), SerializablePageElement(std::move(page)));
}

std::shared_ptr<MutableSerializablePage> MutableSerializablePage::getPage(
    std::string_view name) const {
    PageRef page = SerializablePage::getPage(name);
    // The cast below relies on this test, as in MutableSerializableList::getPage.
    if (!page->isMutable()) {
        wrongKind("Element " + quoted(name), SerializablePageElement::Kind::Page,
                  "MutableSerializablePage");
    }
    // A mutable page hands out the mutable pages stored in it.
    return std::const_pointer_cast<MutableSerializablePage>(
        std::static_pointer_cast<const MutableSerializablePage>(page.shared()));
}

std::shared_ptr<MutableSerializableList> MutableSerializablePage::getList(
    std::string_view name) const {
    ListRef list = SerializablePage::getList(name);
    // Mutability of a list is found from its dynamic type, where pages are asked through
    // isMutable().
    auto mutableList = std::dynamic_pointer_cast<const MutableSerializableList>(list);
    if (!mutableList) {
        wrongKind("Element " + quoted(name), SerializablePageElement::Kind::List,
                  "MutableSerializableList");
    }
    // ListRef points to a const list, so the const has to be taken off again before the caller can
    // change it.
    return std::const_pointer_cast<MutableSerializableList>(mutableList);
}

// Gives a read-only view of this same page, not a snapshot: later changes show through it. The
// page must already be owned by a shared pointer, as one from make() is, or shared_from_this
// throws.
PageRef MutableSerializablePage::asPage() const {
    return PageRef(shared_from_this());
}

void SerializablePageBuilder::page(std::string name,
                                   const std::function<void(SerializablePageBuilder&)>& block) {
    // The child is filled completely before it is put into the parent, so a block that throws
    // leaves the parent as it was. A name used before is replaced, not merged.
    SerializablePageBuilder child;
    block(child);
    page_->put(std::move(name), SerializablePageElement(child.mutablePage()));
}

std::ostream& operator<<(std::ostream& os, const SerializablePageElement& element) {
    return os << element.toString();
}

std::ostream& operator<<(std::ostream& os, const OptionalPageElement& element) {
    return element ? os << *element : os << "null";
}

std::ostream& operator<<(std::ostream& os, const PageRef& page) {
    return page ? os << page->toString() : os << "null";
}

// The builder lives only during this call, so the block must not keep the reference it is given.
PageRef serializablePage(const std::function<void(SerializablePageBuilder&)>& block) {
    SerializablePageBuilder builder;
    block(builder);
    return builder.build();
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

SerializablePageElement numberElement(const std::string& text) {
    // The spelling decides the kind, not the value: 5 becomes an integer, 5.0 a double and 1.5e3
    // the double 1500. If parseDouble yields nothing, the text is kept as a string.
    if (text.find('.') != std::string::npos) {
        if (auto value = parseDouble(text))
            return DoublePrimitive{*value};
        return StringPrimitive(text);
    }
    // 2147483647 still fits and becomes an integer; 2147483648 doesn't and stays a string.
    if (const auto value = parseDecimal<std::int32_t>(text))
        return IntPrimitive{*value};
    // Beyond 32 bits, or an exponent form: kept exactly as written.
    return StringPrimitive(text);
}

}  // namespace

// Converts a tree by recursion; an empty result stands for JSON null. The containers it makes are
// immutable.
OptionalPageElement toSerializablePageElement(const JsonElement& json) {
    switch (json.kind()) {
        case JsonElement::Kind::Null:
            return std::nullopt;
        case JsonElement::Kind::Boolean:
            return BooleanPrimitive{json.asBool()};
        case JsonElement::Kind::Number:
            return numberElement(json.numberText());
        case JsonElement::Kind::String:
            return StringPrimitive(json.asString());
        case JsonElement::Kind::Array: {
            SerializableList::Items items;
            items.reserve(json.asArray().size());
            for (const JsonElement& item : json.asArray()) {
                // A null item is stored as an empty optional, so [1, null, 2] keeps three items.
                items.push_back(toSerializablePageElement(item));
            }
            return SerializablePageElement(
                ListRef(std::make_shared<const SerializableList>(std::move(items))));
        }
        case JsonElement::Kind::Object: {
            SerializablePage::Map map;
            map.reserve(json.asObject().size());
            for (const auto& [k, v] : json.asObject()) {
                // A null member is left out because a page has no place for an empty element:
                // {"a": null, "b": 1} becomes a page with just "b", and writing it back doesn't
                // restore "a".
                if (OptionalPageElement element = toSerializablePageElement(v)) {
                    map.append(k, std::move(*element));  // keys are unique already
                }
            }
            return SerializablePageElement(SerializablePage::make(std::move(map)));
        }
    }
    return std::nullopt;
}

namespace {

// Reads JSON text straight into page elements, without a generic tree in between.
struct PageSink {
    using Value = OptionalPageElement;
    using Member = std::pair<std::string, OptionalPageElement>;

    static Value string(std::string text) { return StringPrimitive(std::move(text)); }
    // Shares numberElement with toSerializablePageElement, so both ways of reading give a number
    // the same kind.
    static Value number(std::string text) { return numberElement(text); }
    static Value boolean(bool value) { return BooleanPrimitive{value}; }
    static Value null() { return std::nullopt; }
    // Array items arrive in the same name and value pairs as object members; the name is ignored
    // here.
    static Value array(Member* first, Member* last) {
        SerializableList::Items items;
        items.reserve(static_cast<std::size_t>(last - first));
        for (Member* m = first; m != last; ++m) {
            items.push_back(std::move(m->second));
        }
        return SerializablePageElement(
            ListRef(std::make_shared<const SerializableList>(std::move(items))));
    }
    static Value object(Member* first, Member* last) {
        SerializablePage::Map map;
        // An upper bound, since repeated names and null members take up no entry.
        map.reserve(static_cast<std::size_t>(last - first));
        // Repeated names are resolved before append sees them. Null members are dropped as in
        // toSerializablePageElement.
        detail::forEachDistinctMember(first, last, [&](Member&& member) {
            if (member.second) {
                map.append(std::move(member.first), std::move(*member.second));
            }
        });
        return SerializablePageElement(SerializablePage::make(std::move(map)));
    }
};

}  // namespace

// The JSON text null gives an empty optional, as does PageSink::null.
OptionalPageElement parsePageElement(std::string_view text) {
    return detail::parseWith<PageSink>(text);
}

// ---------------------------------------------------------------------------------------------
// Codecs

PageRef SerializablePageSerializer::decode(const JsonElement& e) {
    // Null is tested ahead of the object check so that it gets its own exception type.
    if (e.isNull()) {
        throw NullValueException("Expected a page, but found null");
    }
    if (!e.isObject()) {
        throw TypeCastException("Expected a page, but found " + std::string(e.kindName()) + " " +
                                e.toString());
    }
    // The checks above leave just objects, for which the conversion returns an element holding a
    // page; that is why neither dereference is tested.
    return *toSerializablePageElement(e)->page();
}

// Keeps the rule of decode: a null reference throws instead of being written as null.
void SerializablePageSerializer::encode(JsonWriter& w, const PageRef& page) {
    if (!page) {
        throw NullValueException("A page is required here");
    }
    page->writeJson(w);
}

// JSON null and the empty reference stand for each other here, in both directions. Other values
// that are not objects still throw.
PageRef NullableSerializablePageSerializer::decode(const JsonElement& e) {
    return e.isNull() ? PageRef() : SerializablePageSerializer::decode(e);
}

void NullableSerializablePageSerializer::encode(JsonWriter& w, const PageRef& page) {
    if (page) {
        page->writeJson(w);
    } else {
        w.null();
    }
}

void SerializablePageElementSerializer::encode(JsonWriter& w, const OptionalPageElement& element) {
    if (element) {
        element->writeJson(w);
    } else {
        w.null();
    }
}

}  // namespace orvane
