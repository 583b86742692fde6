#pragma once
// The schemaless page value: case content, data-page rows, request bodies and parameters. A page
// maps names to elements in insertion order; an element is a text, a double, a 32-bit integer, a
// boolean, a list of optional elements or a nested page. Scalars are held inline; pages and lists
// are shared by reference. Reading JSON goes by each number's literal text (3000000000 and 1e5
// stay text), and the JSON written back is compact.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Orvane/Model/Json.h"
#include "Orvane/Model/OrderedMap.h"
#include "Orvane/Model/Ref.h"

namespace orvane {

class YDate;
class YDateTime;
class SerializablePage;
class MutableSerializablePage;
class SerializableList;
class MutableSerializableList;

// Pages and lists are shared; both compare by value (pages also by their concrete kind).
using PageRef = Ref<SerializablePage>;
using ListRef = std::shared_ptr<const SerializableList>;

struct StringPrimitive {
    std::string value;

    explicit StringPrimitive(std::string v) : value(std::move(v)) {}
    explicit StringPrimitive(const char* v) : value(v) {}
    // The ISO-8601 text of the date or date-time.
    explicit StringPrimitive(const YDate& date);
    explicit StringPrimitive(const YDateTime& dateTime);
    bool operator==(const StringPrimitive&) const = default;
};

struct DoublePrimitive {
    double value = 0;
    // By bit pattern: NaN equals NaN, 0.0 differs from -0.0.
    bool operator==(const DoublePrimitive& other) const;
};

struct BooleanPrimitive {
    bool value = false;
    bool operator==(const BooleanPrimitive&) const = default;
};

struct IntPrimitive {
    std::int32_t value = 0;
    bool operator==(const IntPrimitive&) const = default;
};

class SerializablePageElement {
  public:
    enum class Kind { String, Double, Boolean, Int, List, Page };
    using Value = std::variant<StringPrimitive, DoublePrimitive, BooleanPrimitive, IntPrimitive,
                               ListRef, PageRef>;

    SerializablePageElement(StringPrimitive v) : value_(std::move(v)) {}
    SerializablePageElement(DoublePrimitive v) : value_(v) {}
    SerializablePageElement(BooleanPrimitive v) : value_(v) {}
    SerializablePageElement(IntPrimitive v) : value_(v) {}
    SerializablePageElement(ListRef list);
    SerializablePageElement(PageRef page);
    SerializablePageElement(std::shared_ptr<MutableSerializablePage> page);
    SerializablePageElement(std::shared_ptr<MutableSerializableList> list);

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const Value& value() const { return value_; }
    bool isPrimitive() const { return kind() <= Kind::Int; }

    // Null unless the element is of that kind; nothing is converted.
    const std::string* string() const;
    const double* doubleValue() const;
    const bool* boolean() const;
    const std::int32_t* integer() const;
    const ListRef* list() const;
    const PageRef* page() const;

    JsonElement toJson() const;
    void writeJson(JsonWriter& writer) const;
    // A scalar's value as text ("2.5", "7", "true"); a page's or list's JSON text.
    std::string toStr() const;
    // "string: \"x\"", "double: \"2.5\"", "boolean: \"true\"", "int: \"7\"".
    std::string descriptionString() const;
    // "StringPrimitive(value=x)"; a page's JSON text; a list's elements in brackets.
    std::string toString() const;
    std::int32_t hashCode() const;
    bool operator==(const SerializablePageElement& other) const;

    static std::string_view kindName(Kind kind);

  private:
    Value value_;
};

using OptionalPageElement = std::optional<SerializablePageElement>;

// A read-only list of optional elements.
class SerializableList {
  public:
    using Items = std::vector<OptionalPageElement>;
    using const_iterator = Items::const_iterator;

    SerializableList() = default;
    explicit SerializableList(Items items) : items_(std::move(items)) {}
    virtual ~SerializableList() = default;

    std::size_t size() const { return items_.size(); }
    bool isEmpty() const { return items_.empty(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    const Items& items() const { return items_; }

    // IndexOutOfBoundsException outside 0 … size-1.
    const OptionalPageElement& get(std::size_t index) const;
    // The page at index: IndexOutOfBoundsException, NoSuchElementException (message: the index)
    // for an absent entry, TypeCastException for another kind.
    PageRef getPage(std::size_t index) const;
    bool contains(const OptionalPageElement& element) const;
    // -1 when absent.
    std::int64_t indexOf(const OptionalPageElement& element) const;
    std::int64_t lastIndexOf(const OptionalPageElement& element) const;
    std::vector<OptionalPageElement> subList(std::size_t from, std::size_t to) const;

    JsonElement toJson() const;
    void writeJson(JsonWriter& writer) const;

  protected:
    Items items_;
};

class MutableSerializableList final : public SerializableList {
  public:
    using SerializableList::SerializableList;

    static std::shared_ptr<MutableSerializableList> make(Items items = {});

    void add(OptionalPageElement element) { items_.push_back(std::move(element)); }
    void add(std::size_t index, OptionalPageElement element);
    void addAll(const Items& elements);
    void set(std::size_t index, OptionalPageElement element);
    OptionalPageElement removeAt(std::size_t index);
    bool remove(const OptionalPageElement& element);
    void clear() { items_.clear(); }
    Items& mutableItems() { return items_; }

    // The mutable page at index; a plain page there is a TypeCastException.
    std::shared_ptr<MutableSerializablePage> getPage(std::size_t index) const;
};

class SerializablePage : public std::enable_shared_from_this<SerializablePage> {
  public:
    using Map = OrderedMap<std::string, SerializablePageElement>;
    using const_iterator = Map::const_iterator;

    SerializablePage() = default;
    explicit SerializablePage(Map map) : map_(std::move(map)) {}
    virtual ~SerializablePage() = default;

    // A new plain page (pages are shared; build with MutableSerializablePage or the builder).
    static PageRef make(Map map = {});
    static PageRef fromJson(const JsonElement& object);

    const Map& entries() const { return map_; }
    const_iterator begin() const { return map_.begin(); }
    const_iterator end() const { return map_.end(); }
    std::vector<std::string> keys() const;
    std::vector<SerializablePageElement> values() const;
    std::size_t size() const { return map_.size(); }
    bool isEmpty() const { return map_.empty(); }
    bool containsKey(std::string_view name) const { return map_.contains(name); }
    bool containsValue(const SerializablePageElement& element) const;

    // The element under name, or null.
    const SerializablePageElement* get(std::string_view name) const { return map_.get(name); }
    // These convert nothing: NullValueException when the name is absent, TypeCastException when
    // the element is of another kind.
    const std::string& getString(std::string_view name) const;
    bool getBoolean(std::string_view name) const;
    PageRef getPage(std::string_view name) const;
    ListRef getList(std::string_view name) const;

    virtual bool isMutable() const { return false; }

    JsonElement toJson() const;
    void writeJson(JsonWriter& writer) const;
    // Compact JSON text.
    std::string toString() const;
    // The map's hash: the sum of key hash xor element hash, whatever the order.
    std::int32_t hashCode() const;
    // Equal when of the same concrete kind (a mutable page never equals a plain one) and the
    // entries are equal, whatever their order.
    bool operator==(const SerializablePage& other) const;

  protected:
    const SerializablePageElement& require(std::string_view name) const;

    Map map_;
};

class MutableSerializablePage final : public SerializablePage {
  public:
    using SerializablePage::SerializablePage;

    static std::shared_ptr<MutableSerializablePage> make(Map map = {});

    bool isMutable() const override { return true; }

    // The previous element, if any. Replacing keeps the name's place.
    std::optional<SerializablePageElement> put(std::string name, SerializablePageElement element);
    void putAll(const Map& entries);
    std::optional<SerializablePageElement> remove(std::string_view name);
    void clear() { map_.clear(); }

    void set(std::string name, bool value);
    void set(std::string name, std::int32_t value);
    void set(std::string name, double value);
    void set(std::string name, std::string value);
    void set(std::string name, const char* value) { set(std::move(name), std::string(value)); }
    // Stores the page itself, not a copy.
    void set(std::string name, std::shared_ptr<MutableSerializablePage> page);

    // The mutable kinds; a plain page or list there is a TypeCastException.
    std::shared_ptr<MutableSerializablePage> getPage(std::string_view name) const;
    std::shared_ptr<MutableSerializableList> getList(std::string_view name) const;

    // This page, seen as a plain page reference.
    PageRef asPage() const;
};

// Builds a mutable page: serializablePage([](SerializablePageBuilder& b) { b.scalar("a", 1); }).
class SerializablePageBuilder {
  public:
    SerializablePageBuilder() : page_(MutableSerializablePage::make()) {}

    void scalar(std::string name, bool value) { page_->set(std::move(name), value); }
    void scalar(std::string name, std::int32_t value) { page_->set(std::move(name), value); }
    void scalar(std::string name, double value) { page_->set(std::move(name), value); }
    void scalar(std::string name, std::string value) { page_->set(std::move(name), value); }
    void scalar(std::string name, const char* value) { page_->set(std::move(name), value); }
    void page(std::string name, const std::function<void(SerializablePageBuilder&)>& block);

    // The builder's own mutable page.
    PageRef build() const { return page_->asPage(); }
    const std::shared_ptr<MutableSerializablePage>& mutablePage() const { return page_; }

  private:
    std::shared_ptr<MutableSerializablePage> page_;
};

PageRef serializablePage(const std::function<void(SerializablePageBuilder&)>& block);

// Text forms, also for test failure messages.
std::ostream& operator<<(std::ostream& os, const SerializablePageElement& element);
std::ostream& operator<<(std::ostream& os, const OptionalPageElement& element);
std::ostream& operator<<(std::ostream& os, const PageRef& page);

// The reading rules: a quoted literal is text; true/false a boolean; a number whose text holds a
// "." a double; another number a 32-bit integer when it is one, else text exactly as written;
// null no element; an array a list (null items stay absent); an object a page (null members are
// left out).
OptionalPageElement toSerializablePageElement(const JsonElement& json);

// Parses JSON text straight into page elements, keeping each number's literal text.
OptionalPageElement parsePageElement(std::string_view text);

// The codec of a page-typed record member: an object gives a page; null is a NullValueException,
// an array or literal a TypeCastException.
struct SerializablePageSerializer {
    using Value = PageRef;
    static PageRef decode(const JsonElement& e);
    static void encode(JsonWriter& w, const PageRef& page);
};

// A nullable page member: JSON null is an empty reference.
struct NullableSerializablePageSerializer {
    using Value = PageRef;
    static PageRef decode(const JsonElement& e);
    static void encode(JsonWriter& w, const PageRef& page);
};

// Any element; JSON null is no element.
struct SerializablePageElementSerializer {
    using Value = OptionalPageElement;
    static OptionalPageElement decode(const JsonElement& e) { return toSerializablePageElement(e); }
    static void encode(JsonWriter& w, const OptionalPageElement& element);
};

template <class T>
struct Codec;
template <>
struct Codec<PageRef> : NullableSerializablePageSerializer {};
template <>
struct Codec<OptionalPageElement> : SerializablePageElementSerializer {};

}  // namespace orvane
