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

// The value must be one of an insertion-ordered set (an absent value matches only an absent one).
class EnumeratedPointerConstraint final : public Constraint {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.EnumeratedPointerConstraint";
    explicit EnumeratedPointerConstraint(OrderedSet<Value> values) : values_(std::move(values)) {}
    const OrderedSet<Value>& values() const { return values_; }
    void invoke(const Value& value, const ConstraintReport& report) const override;
    std::string_view serialName() const override { return kSerialName; }
    bool equals(const Constraint& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    OrderedSet<Value> values_;
};

// The value must be the first element of one of the pairs.
class PromptListPointerConstraint final : public Constraint {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.PromptListPointerConstraint";
    using Pair = std::pair<Value, Value>;
    explicit PromptListPointerConstraint(std::vector<Pair> pairs);
    const std::vector<Pair>& pairs() const { return pairs_; }
    void invoke(const Value& value, const ConstraintReport& report) const override;
    std::string_view serialName() const override { return kSerialName; }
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

class ValidEmailConstraint final : public FormatConstraint {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.ValidEmailConstraint";
    static constexpr std::string_view pattern =
        R"(^[\w+:-]+(\.[\w-]+)*@[\w-]+((\.[\w]+)*(\.[\w]{1,})+)?$)";
    static const std::shared_ptr<const ValidEmailConstraint>& instance();
    bool accepts(std::string_view text) const override;
    std::string_view serialName() const override { return kSerialName; }
};

class ValidPhoneNumberConstraint final : public FormatConstraint {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.ValidPhoneNumberConstraint";
    static const std::shared_ptr<const ValidPhoneNumberConstraint>& instance();
    bool accepts(std::string_view text) const override;
    std::string_view serialName() const override { return kSerialName; }
};

class ValidURLConstraint final : public FormatConstraint {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.ValidURLConstraint";
    static constexpr std::string_view protocol = "https://|http://|ftp://|ftps://";
    static constexpr std::string_view pattern =
        R"(^(https://|http://|ftp://|ftps://)(?!-.)[^\s/$.?#].[^\s]*$)";
    static const std::shared_ptr<const ValidURLConstraint>& instance();
    bool accepts(std::string_view text) const override;
    std::string_view serialName() const override { return kSerialName; }
};

class ValidSocialSecurityNumberConstraint final : public FormatConstraint {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.classes.ValidSocialSecurityNumberConstraint";
    static constexpr std::string_view pattern = R"(^\d{3}-?\d{2}-?\d{4}$)";
    static const std::shared_ptr<const ValidSocialSecurityNumberConstraint>& instance();
    bool accepts(std::string_view text) const override;
    std::string_view serialName() const override { return kSerialName; }
};

}  // namespace orvane::kernel
