#pragma once
// Handles name callables of the server platform (platform functions, declare expressions, named
// and anonymous rules) with their signatures, and rule instances. Immutable values; the two
// families (generic and function handles) are closed.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/DataKernel/YType.h"

namespace orvane::kernel {

using FunctionTypePtr = std::shared_ptr<const YFunctionType>;

class YGenericHandle : public KernelObject {
  public:
    static constexpr std::string_view kScopeName = "YGenericHandle";
    virtual const std::vector<std::string>& identifier() const = 0;
    std::string_view className() const override;
    bool equals(const KernelObject& other) const override;
    virtual bool equalsHandle(const YGenericHandle& other) const = 0;
};
using HandlePtr = std::shared_ptr<const YGenericHandle>;

class YFunctionHandle : public YGenericHandle {
  public:
    static constexpr std::string_view kScopeName = "YFunctionHandle";
    virtual const FunctionTypePtr& signature() const = 0;
    // The kind word of the callable.
    virtual std::string type() const = 0;
};

#define ORVANE_HANDLE_SERIAL(Name)                  \
    static constexpr std::string_view kSerialName = \
        "com.veltra.data.kernel.typesystem.function." #Name;

// What every function handle keeps the same way: its signature, its identifier (the name
// segments that locate it) and the serial name of its class.
template <class Self>
class FunctionHandleKind : public YFunctionHandle {
  public:
    const FunctionTypePtr& signature() const override { return signature_; }
    const std::vector<std::string>& identifier() const override { return identifier_; }
    std::string_view serialName() const override { return Self::kSerialName; }

  protected:
    FunctionHandleKind(FunctionTypePtr signature, std::vector<std::string> identifier)
        : signature_(requireNotNull(std::move(signature))), identifier_(std::move(identifier)) {}

    FunctionTypePtr signature_;
    std::vector<std::string> identifier_;
};

class PlatformFunctionHandle final : public FunctionHandleKind<PlatformFunctionHandle> {
  public:
    ORVANE_HANDLE_SERIAL(PlatformFunctionHandle)
    static constexpr std::string_view kDefaultType = "Automation";
    PlatformFunctionHandle(std::string ns, std::string functionName, FunctionTypePtr signature,
                           std::string type = std::string(kDefaultType));
    const std::string& ns() const { return namespace_; }
    const std::string& functionName() const { return functionName_; }
    std::string type() const override { return type_; }
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string namespace_, functionName_, type_;
};

class YDeclareExpressionHandle final : public FunctionHandleKind<YDeclareExpressionHandle> {
  public:
    ORVANE_HANDLE_SERIAL(YDeclareExpressionHandle)
    static constexpr std::string_view kDefaultType = "Expression";
    YDeclareExpressionHandle(std::string className, std::string ns, std::string name,
                             FunctionTypePtr signature,
                             std::string type = std::string(kDefaultType));
    const std::string& declaringClassName() const { return className_; }
    const std::string& ns() const { return namespace_; }
    const std::string& name() const { return name_; }
    std::string type() const override { return type_; }
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string className_, namespace_, name_, type_;
};

class YAnonymousRuleHandle final : public FunctionHandleKind<YAnonymousRuleHandle> {
  public:
    ORVANE_HANDLE_SERIAL(YAnonymousRuleHandle)
    static constexpr std::string_view kDefaultType = "Anonymous";
    using Args = std::vector<Value>;
    // The one shared empty sequence that stands for "no additional arguments given".
    static const std::shared_ptr<const Args>& emptyArgs();

    YAnonymousRuleHandle(FunctionTypePtr signature, Value executor,
                         std::shared_ptr<const Args> additionalArgs = nullptr,
                         std::vector<std::string> identifier = {},
                         std::string type = std::string(kDefaultType));
    const Value& executor() const { return executor_; }
    const std::shared_ptr<const Args>& additionalArgs() const { return additionalArgs_; }
    bool hasDefaultArgs() const { return additionalArgs_ == emptyArgs(); }
    std::string type() const override { return type_; }
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    Value executor_;
    std::shared_ptr<const Args> additionalArgs_;
    std::string type_;
};

class YRuleHandle final : public FunctionHandleKind<YRuleHandle> {
  public:
    ORVANE_HANDLE_SERIAL(YRuleHandle)
    YRuleHandle(std::string ns, std::vector<std::string> name, FunctionTypePtr signature);
    const std::string& ns() const { return namespace_; }
    const std::vector<std::string>& name() const { return name_; }
    // The first name segment; NoSuchElementException "Array is empty." without one.
    std::string type() const override;
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string namespace_;
    std::vector<std::string> name_;
};

// Rule handles named by namespace, type and name. The monomorphic and polymorphic kinds differ
// only in their class and in the monomorphic one's scope.
template <class Self>
class TypedRuleHandle : public FunctionHandleKind<Self> {
  public:
    const std::string& ns() const { return namespace_; }
    const std::vector<std::string>& name() const { return name_; }
    std::string type() const override { return type_; }

  protected:
    TypedRuleHandle(std::string ns, std::string type, std::vector<std::string> name,
                    FunctionTypePtr signature);
    bool sameRule(const TypedRuleHandle& other) const;
    // The hash chain and the text over namespace, type, name and signature.
    std::int32_t ruleHash() const;
    std::string ruleText() const;

    std::string namespace_, type_;
    std::vector<std::string> name_;
};

class YMonomorphicRuleHandle final : public TypedRuleHandle<YMonomorphicRuleHandle> {
  public:
    ORVANE_HANDLE_SERIAL(YMonomorphicRuleHandle)
    YMonomorphicRuleHandle(std::string ns, std::string type, std::vector<std::string> name,
                           FunctionTypePtr signature, YTypePtr scope = YValueType::instance());
    const YTypePtr& scope() const { return scope_; }
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    YTypePtr scope_;
};

class YPolymorphicRuleHandle final : public TypedRuleHandle<YPolymorphicRuleHandle> {
  public:
    ORVANE_HANDLE_SERIAL(YPolymorphicRuleHandle)
    YPolymorphicRuleHandle(std::string ns, std::string type, std::vector<std::string> name,
                           FunctionTypePtr signature);
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override { return ruleHash(); }
    std::string toString() const override;
};

class YRuleInstanceHandle final : public YGenericHandle {
  public:
    ORVANE_HANDLE_SERIAL(YRuleInstanceHandle)
    YRuleInstanceHandle(std::string ns, std::vector<std::string> identifier, YTypePtr type,
                        YTypePtr scope = nullptr);
    const std::string& ns() const { return namespace_; }
    const std::vector<std::string>& identifier() const override { return identifier_; }
    const YTypePtr& type() const { return type_; }
    const YTypePtr& scope() const { return scope_; }
    std::string_view serialName() const override { return kSerialName; }
    bool equalsHandle(const YGenericHandle& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;

  private:
    std::string namespace_;
    std::vector<std::string> identifier_;
    YTypePtr type_;
    YTypePtr scope_;
};

#undef ORVANE_HANDLE_SERIAL

}  // namespace orvane::kernel
