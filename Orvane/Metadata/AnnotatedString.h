#pragma once
// A view-metadata string in its typed form: a literal, or a tagged reference to a property, a
// localisable text, an expression, a when-condition, a data source and so on ("@P .Name",
// "@L Yes", "@E .Age > 18"). What each kind resolves to is decided when widgets are built.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace orvane {
class JsonElement;
class JsonWriter;
}  // namespace orvane

namespace orvane::views {

enum class AnnotationKind {
    PropertyReference,
    LocalizedReference,
    ClientExpression,
    WhenReference,
    AssociatedValue,
    DirectValue,
    DatasourceValue,
    UserReferenceValue,
    ParagraphValue,
    FilteredList,
};

// One kind of annotated string: the text behind the tag (for a direct value, the whole text).
template <AnnotationKind K>
struct Annotation {
    static constexpr AnnotationKind kind = K;
    std::string value;

    Annotation() = default;
    explicit Annotation(std::string text) : value(std::move(text)) {}
    bool operator==(const Annotation&) const = default;
};

using PropertyReference = Annotation<AnnotationKind::PropertyReference>;
using LocalizedReference = Annotation<AnnotationKind::LocalizedReference>;
using ClientExpression = Annotation<AnnotationKind::ClientExpression>;
using WhenReference = Annotation<AnnotationKind::WhenReference>;
using AssociatedValue = Annotation<AnnotationKind::AssociatedValue>;
using DirectValue = Annotation<AnnotationKind::DirectValue>;
using DatasourceValue = Annotation<AnnotationKind::DatasourceValue>;
using UserReferenceValue = Annotation<AnnotationKind::UserReferenceValue>;
using ParagraphValue = Annotation<AnnotationKind::ParagraphValue>;
using FilteredList = Annotation<AnnotationKind::FilteredList>;

// Double dispatch over the ten kinds, for the binding stage.
template <class R>
class AnnotatedStringVisitor {
  public:
    virtual ~AnnotatedStringVisitor() = default;
    virtual R visit(const PropertyReference&) = 0;
    virtual R visit(const LocalizedReference&) = 0;
    virtual R visit(const ClientExpression&) = 0;
    virtual R visit(const WhenReference&) = 0;
    virtual R visit(const AssociatedValue&) = 0;
    virtual R visit(const DirectValue&) = 0;
    virtual R visit(const DatasourceValue&) = 0;
    virtual R visit(const UserReferenceValue&) = 0;
    virtual R visit(const ParagraphValue&) = 0;
    virtual R visit(const FilteredList&) = 0;
};

// Equal when of the same kind with the same text; the hash is the text's alone.
class AnnotatedString {
  public:
    using Variant = std::variant<PropertyReference, LocalizedReference, ClientExpression,
                                 WhenReference, AssociatedValue, DirectValue, DatasourceValue,
                                 UserReferenceValue, ParagraphValue, FilteredList>;

    AnnotatedString() : variant_(DirectValue{}) {}
    template <AnnotationKind K>
    AnnotatedString(Annotation<K> annotation) : variant_(std::move(annotation)) {}

    // Classifies a metadata string by its tag; never fails.
    static AnnotatedString parse(std::string text);

    AnnotationKind kind() const { return static_cast<AnnotationKind>(variant_.index()); }
    const std::string& value() const;
    // The value without one leading ".", as a property name.
    std::string_view name() const;
    // The metadata string that reads back as this value ("@P " for every property reference).
    std::string write() const;

    template <AnnotationKind K>
    bool is() const {
        return kind() == K;
    }
    const Variant& variant() const { return variant_; }

    template <class R>
    R accept(AnnotatedStringVisitor<R>& visitor) const {
        return std::visit([&](const auto& annotation) -> R { return visitor.visit(annotation); },
                          variant_);
    }

    bool operator==(const AnnotatedString&) const = default;
    std::int32_t hashCode() const;
    // "PropertyReference(value=.Name)".
    std::string toString() const;

  private:
    Variant variant_;
};

std::string_view kindName(AnnotationKind kind);

// The codec of every annotated-string key: any JSON primitive but null is read as text (the
// lenient format), written back as one JSON string.
struct AnnotatedStringCodec {
    using Value = AnnotatedString;
    static AnnotatedString decode(const JsonElement& element);
    static void encode(JsonWriter& writer, const AnnotatedString& value);
};

}  // namespace orvane::views
