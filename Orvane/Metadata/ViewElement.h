#pragma once
// The base of every view-metadata element, the visitor over the fifty element classes, the
// fallback element Unknown, and the decoders: by "type" through the registration table (every
// list of child elements), and by content at the root of a decode (ViewElementSerializer).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Orvane/Metadata/MetadataCodecs.h"
#include "Orvane/Metadata/ViewElementKinds.h"
#include "Orvane/Model/Json.h"
#include "Orvane/Model/Ref.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane {
struct ViewReference;
}

namespace orvane::views {

#define ORVANE_DECLARE_ELEMENT(Kind) class Kind;
ORVANE_VIEW_ELEMENT_KINDS(ORVANE_DECLARE_ELEMENT)
#undef ORVANE_DECLARE_ELEMENT

struct FieldConfig;

// One visit per concrete element class.
template <class R>
class ViewElementVisitor {
  public:
    virtual ~ViewElementVisitor() = default;
#define ORVANE_VISIT(Kind) virtual R visit(const Kind& element) = 0;
    ORVANE_VIEW_ELEMENT_KINDS(ORVANE_VISIT)
#undef ORVANE_VISIT
};

template <class R>
class VisitorAdapter;

// Immutable, shared between threads, compared by value (three field kinds by identity).
class ViewElement {
  public:
    virtual ~ViewElement() = default;

    virtual bool equals(const ViewElement& other) const = 0;
    virtual std::int32_t hashCode() const = 0;
    virtual std::string toString() const = 0;
    // Calls the visitor's visit for the element's own class.
    virtual void dispatch(ViewElementVisitor<void>& visitor) const = 0;

    template <class R>
    R accept(ViewElementVisitor<R>& visitor) const;

    friend bool operator==(const ViewElement& a, const ViewElement& b) { return a.equals(b); }
};

using ElementRef = Ref<ViewElement>;

template <class R>
class VisitorAdapter final : public ViewElementVisitor<void> {
  public:
    explicit VisitorAdapter(ViewElementVisitor<R>& visitor) : visitor_(visitor) {}
    std::optional<R> result;
#define ORVANE_ADAPT(Kind)                       \
    void visit(const Kind& element) override {   \
        result.emplace(visitor_.visit(element)); \
    }
    ORVANE_VIEW_ELEMENT_KINDS(ORVANE_ADAPT)
#undef ORVANE_ADAPT

  private:
    ViewElementVisitor<R>& visitor_;
};

template <class R>
R ViewElement::accept(ViewElementVisitor<R>& visitor) const {
    if constexpr (std::is_void_v<R>) {
        dispatch(visitor);
    } else {
        VisitorAdapter<R> adapter(visitor);
        dispatch(adapter);
        return std::move(*adapter.result);
    }
}

// The field elements: their configuration, seen through the fifteen common keys, and their name.
class FieldElement {
  public:
    virtual ~FieldElement() = default;
    virtual const FieldConfig& fieldConfig() const = 0;
    virtual const std::optional<std::string>& fieldName() const = 0;
};

// An element record's equality, hash and text form, defined and instantiated once for every
// kind in ViewElementRecords.cpp: inline here, every source that makes an element compiled them
// (and the text forms of its whole configuration) again.
template <class Self>
struct ElementOps {
    static bool fieldsEqual(const Self& a, const Self& b);
    static std::int32_t hashCode(const Self& value);
    static std::string toString(const Self& value);
};

// Equality, hash, text form and dispatch of an element record from its describe() table.
template <class Self, class Base = ViewElement>
class Element : public Base {
  public:
    bool equals(const ViewElement& other) const override {
        return typeid(other) == typeid(Self) &&
               ElementOps<Self>::fieldsEqual(self(), static_cast<const Self&>(other));
    }
    std::int32_t hashCode() const override { return ElementOps<Self>::hashCode(self()); }
    std::string toString() const override { return ElementOps<Self>::toString(self()); }
    void dispatch(ViewElementVisitor<void>& visitor) const override { visitor.visit(self()); }

  private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

// Elements equal only to themselves; their text form is the class name and the address.
template <class Self, class Base = ViewElement>
class IdentityElement : public Base {
  public:
    bool equals(const ViewElement& other) const override { return this == &other; }
    std::int32_t hashCode() const override;
    std::string toString() const override;
    void dispatch(ViewElementVisitor<void>& visitor) const override {
        visitor.visit(static_cast<const Self&>(*this));
    }
};

std::int32_t identityHash(const void* address);
std::string identityText(std::string_view className, const void* address);

template <class Self, class Base>
std::int32_t IdentityElement<Self, Base>::hashCode() const {
    return identityHash(this);
}
template <class Self, class Base>
std::string IdentityElement<Self, Base>::toString() const {
    return identityText(Self::kName, this);
}

// The element of an unregistered "type": the whole object kept, with what a placeholder needs.
class Unknown final : public Element<Unknown> {
  public:
    std::string type;
    std::optional<std::string> name;
    JsonElement json;
    AnnotatedString visibility = DirectValue("true");

    static constexpr auto describe() {
        using namespace meta;
        return rec::record<Unknown>("Unknown", "Unknown", entry("type", &Unknown::type),
                                    entry("name", &Unknown::name), entry("json", &Unknown::json),
                                    entry("visibility", &Unknown::visibility));
    }
};

// Decoding of one element by its "type" through the registration table; an unregistered or null
// "type" gives Unknown, a missing one fails.
struct ElementByType {
    using Value = ElementRef;
    static ElementRef decode(const JsonElement& element);
    static void encode(JsonWriter& writer, const ElementRef& value);
};

// A list of child elements, each decoded by its "type".
struct ElementList {
    using Value = std::vector<ElementRef>;
    static std::vector<ElementRef> decode(const JsonElement& element);
    // Nothing writes view metadata back.
    static void encode(JsonWriter& writer, const std::vector<ElementRef>& value);
};

template <>
struct MetaCodecOf<std::vector<ElementRef>> {
    using type = ElementList;
};

// The decoder at the root of a decode: the config's "template", then its "type", choose pages,
// lists, data references, case views and multi-record lists; anything else goes by "type".
struct ViewElementSerializer {
    using Value = ElementRef;
    using Decoder = ElementRef (*)(const JsonElement&);
    static Decoder selectDeserializer(const JsonElement& element);
    static ElementRef decode(const JsonElement& element);
    static void encode(JsonWriter& writer, const ElementRef& value);
};

// The registered "type" values, in the order the table is built.
const std::vector<std::string_view>& registeredElementTypes();

// Element lists nested deeper than this fail to decode instead of exhausting the stack.
inline constexpr std::size_t kMaxElementNesting = 128;

// Where decoding failures are reported: (tag, message, failure). The engine's facade installs its
// logger; by default failures are only raised.
using MetadataErrorLog =
    std::function<void(std::string_view tag, std::string_view message, const Throwable& error)>;
void setMetadataErrorLog(MetadataErrorLog log);
void logMetadataError(std::string_view message, const Throwable& error);

// Decodes with codec C from a JSON element; a failure is logged once ("Parsing json failed.",
// tag "ViewElement") and raised unchanged.
template <class C>
typename C::Value fromJson(const JsonElement& element) {
    try {
        return C::decode(element);
    } catch (const Throwable& error) {
        logMetadataError("Parsing json failed.", error);
        throw;
    }
}

// Decodes with codec C from a case response's view reference, written out as its JSON object.
JsonElement viewReferenceJson(const ViewReference& reference);
template <class C>
typename C::Value fromViewReference(const ViewReference& reference) {
    try {
        return C::decode(viewReferenceJson(reference));
    } catch (const Throwable& error) {
        logMetadataError("Parsing view reference failed.", error);
        throw;
    }
}

// Parses view-metadata text and decodes its root with ViewElementSerializer; malformed text
// fails like any other decoding failure.
ElementRef parseViewElement(std::string_view text);

}  // namespace orvane::views
