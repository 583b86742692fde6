#include "Orvane/DataKernel/Handles.h"

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

namespace {
// The 31-multiplier chain over the compared fields.
class HashChain {
  public:
    HashChain& add(std::int32_t h) {
        value_ =
            first_ ? static_cast<std::uint32_t>(h) : 31 * value_ + static_cast<std::uint32_t>(h);
        first_ = false;
        return *this;
    }
    HashChain& add(const std::string& s) { return add(unifiedHashCode(s)); }
    HashChain& add(const std::vector<std::string>& v) {
        std::uint32_t h = 1;
        for (const auto& s : v) {
            h = 31 * h + static_cast<std::uint32_t>(unifiedHashCode(s));
        }
        return add(static_cast<std::int32_t>(h));
    }
    HashChain& add(const YTypePtr& t) { return add(t ? t->hashCode() : 0); }
    operator std::int32_t() const { return static_cast<std::int32_t>(value_); }

  private:
    std::uint32_t value_ = 0;
    bool first_ = true;
};

std::string text(const std::vector<std::string>& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
        out += (i ? ", " : "") + v[i];
    }
    return out + "]";
}
std::string text(const YTypePtr& t) {
    return t ? t->toString() : "null";
}

std::vector<std::string> concat(std::vector<std::string> head,
                                const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}
}  // namespace

std::string_view YGenericHandle::className() const {
    std::string_view name = serialName();
    return name.substr(name.rfind('.') + 1);
}

bool YGenericHandle::equals(const KernelObject& other) const {
    auto* o = dynamic_cast<const YGenericHandle*>(&other);
    return o && (o == this || (typeid(*o) == typeid(*this) && equalsHandle(*o)));
}

PlatformFunctionHandle::PlatformFunctionHandle(std::string ns, std::string functionName,
                                               FunctionTypePtr signature, std::string type)
    : FunctionHandleKind(std::move(signature), {ns, functionName}),
      namespace_(std::move(ns)),
      functionName_(std::move(functionName)),
      type_(std::move(type)) {}

bool PlatformFunctionHandle::equalsHandle(const YGenericHandle& other) const {
    auto& o = static_cast<const PlatformFunctionHandle&>(other);
    return o.namespace_ == namespace_ && o.functionName_ == functionName_ &&
           o.signature_->equals(*signature_);
}
std::int32_t PlatformFunctionHandle::hashCode() const {
    return HashChain().add(namespace_).add(functionName_).add(signature_->hashCode());
}
std::string PlatformFunctionHandle::toString() const {
    return "PlatformFunctionHandle(namespace = " + namespace_ +
           ", functionName = " + functionName_ + ", signature = " + signature_->toString() + ")";
}

YDeclareExpressionHandle::YDeclareExpressionHandle(std::string className, std::string ns,
                                                   std::string name, FunctionTypePtr signature,
                                                   std::string type)
    : FunctionHandleKind(std::move(signature), {ns, name}),
      className_(std::move(className)),
      namespace_(std::move(ns)),
      name_(std::move(name)),
      type_(std::move(type)) {}

bool YDeclareExpressionHandle::equalsHandle(const YGenericHandle& other) const {
    auto& o = static_cast<const YDeclareExpressionHandle&>(other);
    return o.className_ == className_ && o.namespace_ == namespace_ && o.name_ == name_ &&
           o.signature_->equals(*signature_);
}
std::int32_t YDeclareExpressionHandle::hashCode() const {
    return HashChain().add(className_).add(namespace_).add(name_).add(signature_->hashCode());
}
std::string YDeclareExpressionHandle::toString() const {
    return "YDeclareExpressionHandle(className=" + className_ + ", namespace=" + namespace_ +
           ", name=" + name_ + ", signature=" + signature_->toString() + ")";
}

const std::shared_ptr<const YAnonymousRuleHandle::Args>& YAnonymousRuleHandle::emptyArgs() {
    static const NoDestructor<std::shared_ptr<const YAnonymousRuleHandle::Args>> empty(
        std::make_shared<const Args>());
    return *empty;
}

YAnonymousRuleHandle::YAnonymousRuleHandle(FunctionTypePtr signature, Value executor,
                                           std::shared_ptr<const Args> additionalArgs,
                                           std::vector<std::string> identifier, std::string type)
    : FunctionHandleKind(std::move(signature), std::move(identifier)),
      executor_(std::move(executor)),
      additionalArgs_(additionalArgs ? std::move(additionalArgs) : emptyArgs()),
      type_(std::move(type)) {}

bool YAnonymousRuleHandle::equalsHandle(const YGenericHandle& other) const {
    auto& o = static_cast<const YAnonymousRuleHandle&>(other);
    return o.signature_->equals(*signature_) && o.executor_ == executor_ &&
           *o.additionalArgs_ == *additionalArgs_ && o.identifier_ == identifier_ &&
           o.type_ == type_;
}
std::int32_t YAnonymousRuleHandle::hashCode() const {
    std::uint32_t args = 1;
    for (const Value& v : *additionalArgs_) {
        args = 31 * args + static_cast<std::uint32_t>(v.hashCode());
    }
    return HashChain()
        .add(signature_->hashCode())
        .add(executor_.hashCode())
        .add(static_cast<std::int32_t>(args))
        .add(identifier_)
        .add(type_);
}
std::string YAnonymousRuleHandle::toString() const {
    std::string args = "[";
    for (std::size_t i = 0; i < additionalArgs_->size(); ++i) {
        args += (i ? ", " : "") + (*additionalArgs_)[i].toString();
    }
    return "YAnonymousRuleHandle(signature=" + signature_->toString() +
           ", executor=" + executor_.toString() + ", additionalArgs=" + args +
           "], identifier=" + text(identifier_) + ", type='" + type_ + "')";
}

YRuleHandle::YRuleHandle(std::string ns, std::vector<std::string> name, FunctionTypePtr signature)
    : FunctionHandleKind(std::move(signature), concat({ns}, name)),
      namespace_(std::move(ns)),
      name_(std::move(name)) {}

std::string YRuleHandle::type() const {
    if (name_.empty()) {
        throw NoSuchElementException("Array is empty.");
    }
    return name_.front();
}
bool YRuleHandle::equalsHandle(const YGenericHandle& other) const {
    auto& o = static_cast<const YRuleHandle&>(other);
    return o.namespace_ == namespace_ && o.name_ == name_ && o.signature_->equals(*signature_);
}
std::int32_t YRuleHandle::hashCode() const {
    return HashChain().add(namespace_).add(name_).add(signature_->hashCode());
}
std::string YRuleHandle::toString() const {
    return "YRuleHandle(namespace=" + namespace_ + ", name=" + text(name_) +
           ", signature=" + signature_->toString() + ")";
}

template <class Self>
TypedRuleHandle<Self>::TypedRuleHandle(std::string ns, std::string type,
                                       std::vector<std::string> name, FunctionTypePtr signature)
    : FunctionHandleKind<Self>(std::move(signature), concat({ns, type}, name)),
      namespace_(std::move(ns)),
      type_(std::move(type)),
      name_(std::move(name)) {}

template <class Self>
bool TypedRuleHandle<Self>::sameRule(const TypedRuleHandle& o) const {
    return o.namespace_ == namespace_ && o.type_ == type_ && o.name_ == name_ &&
           o.signature_->equals(*this->signature_);
}
template <class Self>
std::int32_t TypedRuleHandle<Self>::ruleHash() const {
    return HashChain().add(namespace_).add(type_).add(name_).add(this->signature_->hashCode());
}
template <class Self>
std::string TypedRuleHandle<Self>::ruleText() const {
    return "namespace=" + namespace_ + ", type=" + type_ + ", name=" + text(name_) +
           ", signature=" + this->signature_->toString();
}

template class TypedRuleHandle<YMonomorphicRuleHandle>;
template class TypedRuleHandle<YPolymorphicRuleHandle>;

YMonomorphicRuleHandle::YMonomorphicRuleHandle(std::string ns, std::string type,
                                               std::vector<std::string> name,
                                               FunctionTypePtr signature, YTypePtr scope)
    : TypedRuleHandle(std::move(ns), std::move(type), std::move(name), std::move(signature)),
      scope_(std::move(scope)) {}

bool YMonomorphicRuleHandle::equalsHandle(const YGenericHandle& other) const {
    auto& o = static_cast<const YMonomorphicRuleHandle&>(other);
    return sameRule(o) && sameType(o.scope_, scope_);
}
std::int32_t YMonomorphicRuleHandle::hashCode() const {
    return HashChain().add(ruleHash()).add(scope_);
}
std::string YMonomorphicRuleHandle::toString() const {
    return "YMonomorphicRuleHandle(" + ruleText() + ", scope=" + text(scope_) + ")";
}

YPolymorphicRuleHandle::YPolymorphicRuleHandle(std::string ns, std::string type,
                                               std::vector<std::string> name,
                                               FunctionTypePtr signature)
    : TypedRuleHandle(std::move(ns), std::move(type), std::move(name), std::move(signature)) {}

bool YPolymorphicRuleHandle::equalsHandle(const YGenericHandle& other) const {
    return sameRule(static_cast<const YPolymorphicRuleHandle&>(other));
}
std::string YPolymorphicRuleHandle::toString() const {
    return "YPolymorphicRuleHandle(" + ruleText() + ")";
}

YRuleInstanceHandle::YRuleInstanceHandle(std::string ns, std::vector<std::string> identifier,
                                         YTypePtr type, YTypePtr scope)
    : namespace_(std::move(ns)),
      identifier_(std::move(identifier)),
      type_(requireNotNull(std::move(type))),
      scope_(std::move(scope)) {}

bool YRuleInstanceHandle::equalsHandle(const YGenericHandle& other) const {
    auto& o = static_cast<const YRuleInstanceHandle&>(other);
    return o.namespace_ == namespace_ && o.identifier_ == identifier_ && o.type_->equals(*type_) &&
           sameType(o.scope_, scope_);
}
std::int32_t YRuleInstanceHandle::hashCode() const {
    return HashChain().add(namespace_).add(identifier_).add(type_).add(scope_);
}
std::string YRuleInstanceHandle::toString() const {
    return "YRuleInstanceHandle(namespace=" + namespace_ + ", identifier=" + text(identifier_) +
           ", type=" + text(type_) + ", scope=" + text(scope_) + ")";
}

}  // namespace orvane::kernel
