#pragma once
// Validation rules of property values. A rule examines one value and reports each violation to a
// callback as a constraint message; a violation is not an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/Model/OrderedMap.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

enum class MessageClassifier { NONE, EDITVALIDATE };

struct ConstraintMessage {
    std::string message;
    MessageClassifier classifier = MessageClassifier::NONE;
    // Any kind of message with the same text and classifier is equal.
    bool operator==(const ConstraintMessage& other) const {
        return message == other.message && classifier == other.classifier;
    }
};

using ConstraintReport = std::function<void(const ConstraintMessage&)>;

class Constraint {
  public:
    static constexpr std::string_view kScopeName = "Constraint";
    virtual ~Constraint() = default;
    // Runs the check; at most one report per call.
    virtual void invoke(const Value& value, const ConstraintReport& report) const = 0;
    virtual std::string_view serialName() const = 0;
    virtual bool equals(const Constraint& other) const { return this == &other; }
    virtual std::int32_t hashCode() const;
    virtual std::string toString() const = 0;
};
using ConstraintPtr = std::shared_ptr<const Constraint>;

// A kind of constraint that travels under its class's serial name.
template <class Self, class Base = Constraint>
class ConstraintKind : public Base {
  public:
    std::string_view serialName() const override { return Self::kSerialName; }
};

#define ORVANE_CONSTRAINT_SERIAL(Name)              \
    static constexpr std::string_view kSerialName = \
        "com.veltra.data.kernel.typesystem.records.classes." #Name;

// The value must be one of an insertion-ordered set (an absent value matches only an absent one).
class EnumeratedPointerConstraint final : public ConstraintKind<EnumeratedPointerConstraint> {
  public:
    ORVANE_CONSTRAINT_SERIAL(EnumeratedPointerConstraint)
    explicit EnumeratedPointerConstraint(OrderedSet<Value> values) : values_(std::move(values)) {}
    const OrderedSet<Value>& values() const { return values_; }
    void invoke(const Value& value, const ConstraintReport& report) const override;
    bool equals(const Constraint& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    OrderedSet<Value> values_;
};

// The value must be the first element of one of the pairs.
class PromptListPointerConstraint final : public ConstraintKind<PromptListPointerConstraint> {
  public:
    ORVANE_CONSTRAINT_SERIAL(PromptListPointerConstraint)
    using Pair = std::pair<Value, Value>;
    explicit PromptListPointerConstraint(std::vector<Pair> pairs);
    const std::vector<Pair>& pairs() const { return pairs_; }
    void invoke(const Value& value, const ConstraintReport& report) const override;
    bool equals(const Constraint& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::vector<Pair> pairs_;  // unique, in insertion order
    std::vector<Value> values_;
};

// The four format rules over text: one shared instance each. The report carries the rejected
// text itself. An absent value fails with NullValueException.
class FormatConstraint : public Constraint {
  public:
    void invoke(const Value& value, const ConstraintReport& report) const override;
    std::string toString() const override;
    // Whether the text passes the rule.
    virtual bool accepts(std::string_view text) const = 0;
};

// One format rule: its single shared instance and the serial name of its class.
template <class Self>
class FormatConstraintKind : public ConstraintKind<Self, FormatConstraint> {
  public:
    static const std::shared_ptr<const Self>& instance() {
        // Never destroyed: engine threads may still use it while the process exits.
        static const NoDestructor<std::shared_ptr<const Self>> value(
            std::make_shared<const Self>());
        return *value;
    }
};

class ValidEmailConstraint final : public FormatConstraintKind<ValidEmailConstraint> {
  public:
    ORVANE_CONSTRAINT_SERIAL(ValidEmailConstraint)
    static constexpr std::string_view pattern =
        R"(^[\w+:-]+(\.[\w-]+)*@[\w-]+((\.[\w]+)*(\.[\w]{1,})+)?$)";
    bool accepts(std::string_view text) const override;
};

class ValidPhoneNumberConstraint final : public FormatConstraintKind<ValidPhoneNumberConstraint> {
  public:
    ORVANE_CONSTRAINT_SERIAL(ValidPhoneNumberConstraint)
    bool accepts(std::string_view text) const override;
};

class ValidURLConstraint final : public FormatConstraintKind<ValidURLConstraint> {
  public:
    ORVANE_CONSTRAINT_SERIAL(ValidURLConstraint)
    static constexpr std::string_view protocol = "https://|http://|ftp://|ftps://";
    static constexpr std::string_view pattern =
        R"(^(https://|http://|ftp://|ftps://)(?!-.)[^\s/$.?#].[^\s]*$)";
    bool accepts(std::string_view text) const override;
};

class ValidSocialSecurityNumberConstraint final
    : public FormatConstraintKind<ValidSocialSecurityNumberConstraint> {
  public:
    ORVANE_CONSTRAINT_SERIAL(ValidSocialSecurityNumberConstraint)
    static constexpr std::string_view pattern = R"(^\d{3}-?\d{2}-?\d{4}$)";
    bool accepts(std::string_view text) const override;
};

#undef ORVANE_CONSTRAINT_SERIAL

}  // namespace orvane::kernel
