#pragma once
// The type descriptors of the offline intermediate language: one of six scalar kinds (single
// instances) or a page record. They hold no values; a visitor tells them apart, and the scalar
// kinds read from JSON by their "name".

#include <optional>
#include <string_view>

#include "Orvane/Model/Json.h"

namespace orvane::qil {

class ILScalar;
class ILPageRecordType;

template <class R>
class ILTypeVisitor {
  public:
    virtual ~ILTypeVisitor() = default;
    virtual R visit(const ILScalar& type) = 0;
    virtual R visit(const ILPageRecordType& type) = 0;
};

class ILType {
  public:
    virtual ~ILType() = default;

    template <class R>
    R accept(ILTypeVisitor<R>& visitor) const {
        Dispatch<R> dispatch(visitor);
        dispatchTo(dispatch);
        return std::move(*dispatch.result);
    }

  protected:
    class Dispatcher {
      public:
        virtual ~Dispatcher() = default;
        virtual void scalar(const ILScalar& type) = 0;
        virtual void pageRecord(const ILPageRecordType& type) = 0;
    };
    virtual void dispatchTo(Dispatcher& dispatcher) const = 0;

  private:
    template <class R>
    struct Dispatch final : Dispatcher {
        explicit Dispatch(ILTypeVisitor<R>& visitor) : visitor(visitor) {}
        void scalar(const ILScalar& type) override { result.emplace(visitor.visit(type)); }
        void pageRecord(const ILPageRecordType& type) override {
            result.emplace(visitor.visit(type));
        }
        ILTypeVisitor<R>& visitor;
        std::optional<R> result;
    };
};

class ILScalar : public ILType {
  public:
    // The serialized name: "DOUBLE", "INTEGER", "TEXT", "TRUEFALSE", "DECIMAL", "DATETIME".
    virtual std::string_view name() const = 0;

  protected:
    void dispatchTo(Dispatcher& dispatcher) const override { dispatcher.scalar(*this); }
};

#define ORVANE_IL_SCALAR(Kind, Name)                            \
    class Kind final : public ILScalar {                        \
      public:                                                   \
        static const Kind& shared() {                           \
            static const Kind instance;                         \
            return instance;                                    \
        }                                                       \
        std::string_view name() const override { return Name; } \
                                                                \
      private:                                                  \
        Kind() = default;                                       \
    }

ORVANE_IL_SCALAR(DoubleScalar, "DOUBLE");
ORVANE_IL_SCALAR(IntegerScalar, "INTEGER");
ORVANE_IL_SCALAR(TextScalar, "TEXT");
ORVANE_IL_SCALAR(TrueFalseScalar, "TRUEFALSE");
ORVANE_IL_SCALAR(DecimalScalar, "DECIMAL");
ORVANE_IL_SCALAR(DateTimeScalar, "DATETIME");

#undef ORVANE_IL_SCALAR

class ILPageRecordType final : public ILType {
  public:
    // An empty JSON object each way.
    struct Serializer {
        using Value = ILPageRecordType;
        static ILPageRecordType decode(const JsonElement& element);
        static void encode(JsonWriter& writer, const ILPageRecordType& value);
    };

  protected:
    void dispatchTo(Dispatcher& dispatcher) const override { dispatcher.pageRecord(*this); }
};

class ILScalarSerializer {
  public:
    static const ILScalarSerializer& shared();

    // The scalar kind whose serialized name is the object's "name", exactly; an object without
    // "name", or an unknown name, fails.
    const ILScalar& deserialize(const JsonElement& element) const;
    // Not provided: always fails with NotImplementedError.
    [[noreturn]] void serialize(JsonWriter& writer, const ILScalar& value) const;
};

}  // namespace orvane::qil

using OrvaneILType = orvane::qil::ILType;
using OrvaneILScalar = orvane::qil::ILScalar;
using OrvaneDoubleScalar = orvane::qil::DoubleScalar;
using OrvaneIntegerScalar = orvane::qil::IntegerScalar;
using OrvaneTextScalar = orvane::qil::TextScalar;
using OrvaneTrueFalseScalar = orvane::qil::TrueFalseScalar;
using OrvaneDecimalScalar = orvane::qil::DecimalScalar;
using OrvaneDateTimeScalar = orvane::qil::DateTimeScalar;
using OrvaneILPageRecordType = orvane::qil::ILPageRecordType;
using OrvaneILScalarSerializer = orvane::qil::ILScalarSerializer;
template <class R>
using OrvaneILTypeVisitor = orvane::qil::ILTypeVisitor<R>;
