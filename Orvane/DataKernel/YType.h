#pragma once
// The type model of the data kernel: every value has a YType. The subtype relation is exactly
// what each type's getYTypes() lists (the type itself, then its supertypes); there is no
// structural subtyping. Types are immutable and shared through YTypePtr.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/Model/Ref.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

// The storage slot a value of a type takes in a slab; the ordinal indexes the class layout.
enum class TypeWidth { WORD, DWORD, POINTER };
std::string_view toString(TypeWidth width);
TypeWidth typeWidthFromName(std::string_view name);

class YType;
class YTypeVisitor;
class YTypeVariable;
class FieldDefinition;
class MutableDataProvider;
using YTypePtr = std::shared_ptr<const YType>;
// Value-compared type, for record fields.
using TypeRef = Ref<YType>;
// A set of type variables in iteration order, used as bindings.
using Bindings = std::vector<std::shared_ptr<const YTypeVariable>>;

class YType : public std::enable_shared_from_this<YType> {
  public:
    static constexpr std::string_view kScopeName = "YType";
    virtual ~YType() = default;

    virtual TypeWidth width() const = 0;
    virtual void accept(YTypeVisitor& visitor) const = 0;
    virtual YTypePtr bind(const Bindings& bindings) const;
    // The type itself first, then its supertypes, nearest first.
    virtual std::vector<YTypePtr> getYTypes() const = 0;
    virtual bool isSubtypeOf(const YType& other) const;
    virtual bool isSupertypeOf(const YType& other) const;

    // Identity unless the kind defines value equality.
    virtual bool equals(const YType& other) const { return this == &other; }
    virtual std::int32_t hashCode() const;
    virtual std::string toString() const = 0;
    // The serial name under which the type travels in JSON; empty when it has no JSON form.
    virtual std::string_view serialName() const { return {}; }

    YTypePtr self() const { return shared_from_this(); }
};

inline bool operator==(const YType& a, const YType& b) {
    return a.equals(b);
}
bool sameType(const YTypePtr& a, const YTypePtr& b);

// The visitor's operation for T (defined below, once the visitor is complete).
template <class T>
void visitAs(YTypeVisitor& visitor, const T& type);

// A kind of type that travels under its class's serial name and is visited as itself.
template <class Self, class Base = YType>
class YTypeKind : public Base {
  public:
    void accept(YTypeVisitor& visitor) const override {
        visitAs(visitor, static_cast<const Self&>(*this));
    }
    std::string_view serialName() const override { return Self::kSerialName; }
};

// The value, number and nothing types: one instance each, held in pointer slots.
template <class Self>
class YSingletonType : public YTypeKind<Self> {
  public:
    static const std::shared_ptr<const Self>& instance() {
        // Never destroyed: engine threads may still use it while the process exits.
        static const NoDestructor<std::shared_ptr<const Self>> value(
            std::make_shared<const Self>());
        return *value;
    }
    TypeWidth width() const override { return TypeWidth::POINTER; }
};

// The seven scalar types; entries exist once and compare by identity.
class YScalarType final : public YTypeKind<YScalarType> {
  public:
    enum class Entry { TEXT, TRUEFALSE, INTEGER, DOUBLE, DECIMAL, DATE, DATETIME };
    static constexpr std::string_view kSerialName = "com.veltra.data.kernel.typesystem.YScalarType";

    static const std::shared_ptr<const YScalarType>& TEXT();
    static const std::shared_ptr<const YScalarType>& TRUEFALSE();
    static const std::shared_ptr<const YScalarType>& INTEGER();
    static const std::shared_ptr<const YScalarType>& DOUBLE();
    static const std::shared_ptr<const YScalarType>& DECIMAL();
    static const std::shared_ptr<const YScalarType>& DATE();
    static const std::shared_ptr<const YScalarType>& DATETIME();
    static const std::vector<std::shared_ptr<const YScalarType>>& entries();
    // Throws SerializationException for a text that names no entry.
    static const std::shared_ptr<const YScalarType>& valueOf(std::string_view name);

    Entry entry() const { return entry_; }
    std::int32_t ordinal() const { return static_cast<std::int32_t>(entry_); }
    std::string_view name() const;

    TypeWidth width() const override { return width_; }
    std::vector<YTypePtr> getYTypes() const override;
    std::int32_t hashCode() const override { return ordinal() + 1; }
    std::string toString() const override { return std::string(name()); }

    YScalarType(Entry entry, TypeWidth width, std::vector<YTypePtr> supertypes)
        : entry_(entry), width_(width), supertypes_(std::move(supertypes)) {}

  private:
    Entry entry_;
    TypeWidth width_;
    std::vector<YTypePtr> supertypes_;  // the hierarchy without the entry itself
};

// The top of the model.
class YValueType final : public YSingletonType<YValueType> {
  public:
    static constexpr std::string_view kSerialName = "com.veltra.data.kernel.typesystem.YValueType";
    std::vector<YTypePtr> getYTypes() const override { return {self()}; }
    std::int32_t hashCode() const override { return 17; }
    std::string toString() const override { return "YValueType"; }
};

class YNumberType final : public YSingletonType<YNumberType> {
  public:
    static constexpr std::string_view kSerialName = "com.veltra.data.kernel.typesystem.YNumberType";
    std::vector<YTypePtr> getYTypes() const override;
    std::int32_t hashCode() const override { return 19; }
    std::string toString() const override { return "YNumberType"; }
};

// Not a bottom type: a subtype only of itself and of the value type.
class YNothingType final : public YSingletonType<YNothingType> {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.YNothingType";
    std::vector<YTypePtr> getYTypes() const override;
    std::int32_t hashCode() const override { return 23; }
    std::string toString() const override { return "YNothingType"; }
};

// ---------------------------------------------------------------------------------------------
// Collections: list and group types. Equality ignores width and key type.

class YCollectionType : public YType {
  public:
    virtual const std::shared_ptr<const YScalarType>& keyType() const = 0;
    virtual const YTypePtr& valueType() const = 0;
};

template <bool IsList>
class YCollectionTypeOf final : public YTypeKind<YCollectionTypeOf<IsList>, YCollectionType> {
  public:
    static constexpr std::string_view kSerialName =
        IsList ? "com.veltra.data.kernel.typesystem.collections.YListType"
               : "com.veltra.data.kernel.typesystem.collections.YGroupType";

    explicit YCollectionTypeOf(YTypePtr valueType)
        : valueType_(std::move(valueType)),
          keyType_(IsList ? YScalarType::INTEGER() : YScalarType::TEXT()) {}
    YCollectionTypeOf(YTypePtr valueType, TypeWidth width,
                      std::shared_ptr<const YScalarType> keyType)
        : valueType_(std::move(valueType)), width_(width), keyType_(std::move(keyType)) {}

    static std::shared_ptr<const YCollectionTypeOf> make(YTypePtr valueType) {
        return std::make_shared<const YCollectionTypeOf>(std::move(valueType));
    }

    const YTypePtr& valueType() const override { return valueType_; }
    const std::shared_ptr<const YScalarType>& keyType() const override { return keyType_; }
    TypeWidth width() const override { return width_; }
    YTypePtr bind(const Bindings& bindings) const override {
        return make(valueType_->bind(bindings));
    }
    std::vector<YTypePtr> getYTypes() const override;
    bool equals(const YType& other) const override {
        auto* o = dynamic_cast<const YCollectionTypeOf*>(&other);
        return o && o->valueType_->equals(*valueType_);
    }
    std::int32_t hashCode() const override { return valueType_->hashCode(); }
    std::string toString() const override {
        return std::string(IsList ? "YListType(" : "YGroupType(") + valueType_->toString() + ")";
    }

  private:
    YTypePtr valueType_;
    TypeWidth width_ = TypeWidth::POINTER;
    std::shared_ptr<const YScalarType> keyType_;
};

using YListType = YCollectionTypeOf<true>;
using YGroupType = YCollectionTypeOf<false>;

// ---------------------------------------------------------------------------------------------
// Record types and their fields.

class FieldDefinition {
  public:
    static constexpr std::string_view kScopeName = "FieldDefinition";
    virtual ~FieldDefinition() = default;
    // Absent by default: such a field is never selected by a predicate.
    virtual const Identifier* identifier() const { return nullptr; }
    virtual const std::string& name() const = 0;
    virtual const YTypePtr& type() const = 0;
    virtual bool equals(const FieldDefinition& other) const = 0;
    virtual std::int32_t hashCode() const = 0;
    virtual std::string toString() const = 0;
    // The serial name under which the field travels in JSON; empty when it has no JSON form.
    virtual std::string_view serialName() const { return {}; }
};
using FieldPtr = std::shared_ptr<const FieldDefinition>;

// YType is a virtual base so that a calculation strategy can also be a record type.
class YRecordType : public virtual YType {
  public:
    virtual std::vector<FieldPtr> fields() const = 0;
    virtual const Identifier& identifier() const = 0;
    virtual const std::string& name() const = 0;
    TypeWidth width() const override { return TypeWidth::POINTER; }
    // The fields whose identifier satisfies the predicate, in the order of fields().
    virtual std::vector<FieldPtr> getField(
        const std::function<bool(const Identifier&)>& predicate) const;
    virtual FieldPtr getField(std::string_view name) const = 0;
    std::vector<YTypePtr> getYTypes() const override;
    // Whether a value of record type `other` may stand where this record type is expected.
    virtual bool isAncestorOf(const YRecordType* other) const = 0;
    virtual std::shared_ptr<MutableDataProvider> newInstance() const = 0;
};

// ---------------------------------------------------------------------------------------------
// Generic types.

class YTypeVariable final : public YTypeKind<YTypeVariable> {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.YTypeVariable";
    YTypeVariable(std::string name, YTypePtr bound)
        : name_(std::move(name)), bound_(std::move(bound)) {}

    const std::string& name() const { return name_; }
    const YTypePtr& bound() const { return bound_; }
    TypeWidth width() const override { return bound_->width(); }
    // The bound of the first binding with this name; MissingTypeParameterException when none.
    YTypePtr bind(const Bindings& bindings) const override;
    std::vector<YTypePtr> getYTypes() const override;
    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string name_;
    YTypePtr bound_;
};

class YFunctionType final : public YTypeKind<YFunctionType> {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.YFunctionType";
    YFunctionType(std::vector<std::shared_ptr<const YTypeVariable>> typeParameters,
                  YTypePtr returnType, std::vector<YTypePtr> parameters,
                  TypeWidth width = TypeWidth::POINTER)
        : typeParameters_(std::move(typeParameters)),
          returnType_(std::move(returnType)),
          parameters_(std::move(parameters)),
          width_(width) {}

    const std::vector<std::shared_ptr<const YTypeVariable>>& typeParameters() const {
        return typeParameters_;
    }
    const YTypePtr& returnType() const { return returnType_; }
    const std::vector<YTypePtr>& parameters() const { return parameters_; }
    TypeWidth width() const override { return width_; }
    YTypePtr bind(const Bindings& bindings) const override;
    std::vector<YTypePtr> getYTypes() const override;
    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::vector<std::shared_ptr<const YTypeVariable>> typeParameters_;
    YTypePtr returnType_;
    std::vector<YTypePtr> parameters_;
    TypeWidth width_;
};

// A type known only by a value that stands for it.
class YAnonymousType final : public YTypeKind<YAnonymousType> {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.YAnonymousType";
    explicit YAnonymousType(Value type, YTypePtr scope = nullptr,
                            TypeWidth width = TypeWidth::POINTER)
        : type_(std::move(type)), scope_(std::move(scope)), width_(width) {}

    const Value& type() const { return type_; }
    const YTypePtr& scope() const { return scope_; }
    TypeWidth width() const override { return width_; }
    std::vector<YTypePtr> getYTypes() const override;
    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    Value type_;
    YTypePtr scope_;
    TypeWidth width_;
};

// ---------------------------------------------------------------------------------------------
// The visitor over the type kinds; results are kept by the visitor itself.

class YCalculatedType;
class YCalculationStrategyType;
class ClassDefinition;
class YSymbolTable;
class YParamRecordType;

class YTypeVisitor {
  public:
    virtual ~YTypeVisitor() = default;
    virtual void visit(const YAnonymousType& type) = 0;
    virtual void visit(const YFunctionType& type) = 0;
    virtual void visit(const YNothingType& type) = 0;
    virtual void visit(const YNumberType& type) = 0;
    virtual void visit(const YScalarType& type) = 0;
    virtual void visit(const YTypeVariable& type) = 0;
    virtual void visit(const YValueType& type) = 0;
    virtual void visit(const YCalculatedType& type) = 0;
    virtual void visit(const YCalculationStrategyType& type) = 0;
    virtual void visit(const YGroupType& type) = 0;
    virtual void visit(const YListType& type) = 0;
    virtual void visit(const ClassDefinition& type) = 0;
    virtual void visit(const YSymbolTable& type) = 0;
    virtual void visit(const YParamRecordType& type) = 0;
};

template <class T>
void visitAs(YTypeVisitor& visitor, const T& type) {
    visitor.visit(type);
}

// Refuses every kind with UnexpectedTypeException, except that a calculated type is handed to
// visit(YCalculationStrategyType) with its strategy.
class ExceptionThrowingYTypeVisitor : public YTypeVisitor {
  public:
    void visit(const YAnonymousType& type) override;
    void visit(const YFunctionType& type) override;
    void visit(const YNothingType& type) override;
    void visit(const YNumberType& type) override;
    void visit(const YScalarType& type) override;
    void visit(const YTypeVariable& type) override;
    void visit(const YValueType& type) override;
    void visit(const YCalculatedType& type) override;
    void visit(const YCalculationStrategyType& type) override;
    void visit(const YGroupType& type) override;
    void visit(const YListType& type) override;
    void visit(const ClassDefinition& type) override;
    void visit(const YSymbolTable& type) override;
    void visit(const YParamRecordType& type) override;
};

// ---------------------------------------------------------------------------------------------
// Exceptions of the type model.

class UnexpectedTypeException : public ThrowableKind<UnexpectedTypeException, Throwable> {
  public:
    static constexpr const char* kName = "UnexpectedTypeException";
    explicit UnexpectedTypeException(YTypePtr type);
    const YTypePtr& type() const { return type_; }

  private:
    YTypePtr type_;
};

class MissingTypeParameterException
    : public ThrowableKind<MissingTypeParameterException, IllegalStateException> {
  public:
    static constexpr const char* kName = "MissingTypeParameterException";
    explicit MissingTypeParameterException(const Bindings& variables);
};

ORVANE_THROWABLE_KIND(NoSuchSymbolException, IllegalStateException);

class UndefinedFieldException
    : public ThrowableKind<UndefinedFieldException, NoSuchSymbolException> {
  public:
    static constexpr const char* kName = "UndefinedFieldException";
    UndefinedFieldException(std::string_view name, std::string_view recordTypeName);
    UndefinedFieldException(std::string_view name, const Identifier& classIdentifier);
    explicit UndefinedFieldException(const Identifier& classIdentifier);
};

using orvane::NotImplementedError;

}  // namespace orvane::kernel
