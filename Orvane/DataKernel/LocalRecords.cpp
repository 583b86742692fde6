#include "Orvane/DataKernel/LocalRecords.h"

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

bool LocalVariable::equals(const FieldDefinition& other) const {
    auto* o = dynamic_cast<const LocalVariable*>(&other);
    return o && o->name_ == name_ && o->type_->equals(*type_) && o->position_ == position_;
}
std::int32_t LocalVariable::hashCode() const {
    return static_cast<std::int32_t>(
        (31u * hashBits(unifiedHashCode(name_)) + hashBits(type_->hashCode())) * 31u +
        hashBits(position_));
}
std::string LocalVariable::toString() const {
    return "LocalVariable(name=" + name_ + ", type=" + type_->toString() +
           ", position=" + std::to_string(position_) + ")";
}

YSymbolTable::YSymbolTable(OrderedMap<std::string, LocalVariablePtr> symbols,
                           std::vector<std::int32_t> maxes, std::vector<std::string> declNames)
    : symbols_(std::move(symbols)), maxes_(std::move(maxes)), declNames_(std::move(declNames)) {
    for (const std::string& name : declNames_) {
        const LocalVariablePtr* variable = symbols_.get(name);
        if (!variable) {
            throw UndefinedFieldException(name, "Parameter");
        }
        declarations_.push_back(*variable);
    }
}

std::vector<FieldPtr> YSymbolTable::fields() const {
    std::vector<FieldPtr> out;
    for (const auto& [name, variable] : symbols_) {
        out.push_back(variable);
    }
    return out;
}
const Identifier& YSymbolTable::identifier() const {
    throw UnsupportedOperationException("YSymbolTable doesn't have an Identifier");
}
const std::string& YSymbolTable::name() const {
    throw UnsupportedOperationException(
        "YSymbolTable doesn't need a serialized name yet because it is not part of Clipboard Page");
}
FieldPtr YSymbolTable::getField(std::string_view name) const {
    const LocalVariablePtr* variable = symbols_.get(name);
    if (!variable) {
        throw UndefinedFieldException(name, "LocalStackFrame");
    }
    return *variable;
}
bool YSymbolTable::isAncestorOf(const YRecordType*) const {
    throw NotImplementedError("An operation is not implemented: not implemented");
}
std::shared_ptr<MutableDataProvider> YSymbolTable::newInstance() const {
    if (maxes_.size() < 3) {
        throw IndexOutOfBoundsException("Index " + std::to_string(maxes_.size()) +
                                        " out of bounds for length " +
                                        std::to_string(maxes_.size()));
    }
    return std::make_shared<YStackFrame>(std::dynamic_pointer_cast<const YSymbolTable>(self()),
                                         std::make_shared<Slab>(maxes_[0], maxes_[1], maxes_[2]));
}
bool YSymbolTable::equals(const YType& other) const {
    auto* o = dynamic_cast<const YSymbolTable*>(&other);
    if (!o || o->maxes_ != maxes_ || o->symbols_.size() != symbols_.size()) {
        return false;
    }
    for (const auto& [name, variable] : symbols_) {
        const LocalVariablePtr* theirs = o->symbols_.get(name);
        if (!theirs || !(*theirs)->equals(*variable)) {
            return false;
        }
    }
    return true;
}
std::int32_t YSymbolTable::hashCode() const {
    std::uint32_t symbols = 0;
    for (const auto& [name, variable] : symbols_) {
        symbols += hashBits(unifiedHashCode(name) ^ variable->hashCode());
    }
    std::uint32_t maxes = 1;
    for (std::int32_t m : maxes_) {
        maxes = 31 * maxes + hashBits(m);
    }
    return static_cast<std::int32_t>(31u * symbols + maxes);
}
std::string YSymbolTable::toString() const {
    std::string out = "YSymbolTable(symbols={";
    bool first = true;
    for (const auto& [name, variable] : symbols_) {
        out += (first ? "" : ", ") + name + "=" + variable->toString();
        first = false;
    }
    return out + "})";
}

bool ParamDefinition::equals(const FieldDefinition& other) const {
    auto* o = dynamic_cast<const ParamDefinition*>(&other);
    return o && o->name_ == name_;
}
std::int32_t ParamDefinition::hashCode() const {
    return unifiedHashCode(name_);
}
std::string ParamDefinition::toString() const {
    return "ParamDefinition(type=" + type_->toString() + ", name=" + name_ + ")";
}

const std::shared_ptr<const YParamRecordType>& YParamRecordType::instance() {
    static const NoDestructor<std::shared_ptr<const YParamRecordType>> value(
        std::make_shared<const YParamRecordType>());
    return *value;
}
std::vector<FieldPtr> YParamRecordType::fields() const {
    throw UnsupportedOperationException();
}
const Identifier& YParamRecordType::identifier() const {
    throw UnsupportedOperationException();
}
const std::string& YParamRecordType::name() const {
    throw UnsupportedOperationException();
}
FieldPtr YParamRecordType::getField(std::string_view) const {
    throw UnsupportedOperationException();
}
bool YParamRecordType::isAncestorOf(const YRecordType*) const {
    throw UnsupportedOperationException();
}
std::shared_ptr<MutableDataProvider> YParamRecordType::newInstance() const {
    return std::make_shared<ParameterPage>();
}

RecordTypePtr YFrozenFrame::type() const {
    if (virtualFrames_->empty()) {
        throw NoSuchElementException("List is empty.");
    }
    return virtualFrames_->back();
}
std::int32_t YFrozenFrame::hashCode() const {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(this) >> 4);
}
std::int32_t YFrozenFrame::position(const FieldDefinition& field) {
    auto* variable = dynamic_cast<const LocalVariable*>(&field);
    if (!variable) {
        throw TypeCastException(field.toString() + " is not a local variable");
    }
    return variable->position();
}

YStackFrame::YStackFrame(std::shared_ptr<const YSymbolTable> table, std::shared_ptr<Slab> slab)
    : YFrozenFrame(std::make_shared<std::vector<std::shared_ptr<const YSymbolTable>>>(
                       std::vector<std::shared_ptr<const YSymbolTable>>{std::move(table)}),
                   std::move(slab)) {}

const Value* ParameterPage::find(const FieldDefinition& field) const {
    for (const Entry& e : entries_) {
        if (e.first->name() == field.name()) {
            return &e.second;
        }
    }
    return nullptr;
}
void ParameterPage::store(const FieldDefinition& field, Value value) {
    for (Entry& e : entries_) {
        if (e.first->name() == field.name()) {
            e.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::make_shared<const ParamDefinition>(field.type(), field.name()),
                          std::move(value));
}
void ParameterPage::erase(const FieldDefinition& field) {
    std::erase_if(entries_, [&](const Entry& e) { return e.first->name() == field.name(); });
}
template <class T>
T ParameterPage::read(const FieldDefinition& field) const {
    const Value* v = find(field);
    if (!v || v->isAbsent()) {
        throw NullValueException(kRequiredValueWasNull);
    }
    const T* typed = v->getIf<T>();
    if (!typed) {
        throw TypeCastException(v->className() + " cannot be cast to the kind read");
    }
    return *typed;
}
bool ParameterPage::readBoolean(const FieldDefinition& field) const {
    return read<bool>(field);
}
double ParameterPage::readDouble(const FieldDefinition& field) const {
    return read<double>(field);
}
std::int32_t ParameterPage::readInteger(const FieldDefinition& field) const {
    return read<std::int32_t>(field);
}
Value ParameterPage::readPointer(const FieldDefinition& field) const {
    const Value* v = find(field);
    return v ? *v : Value();
}
bool ParameterPage::equals(const KernelObject& other) const {
    auto* o = dynamic_cast<const ParameterPage*>(&other);
    if (!o || o->entries_.size() != entries_.size()) {
        return false;
    }
    for (const Entry& e : entries_) {
        const Value* theirs = o->find(*e.first);
        if (!theirs || !(*theirs == e.second)) {
            return false;
        }
    }
    return true;
}
std::int32_t ParameterPage::hashCode() const {
    std::uint32_t h = 0;
    for (const Entry& e : entries_) {
        h += hashBits(e.first->hashCode() ^ e.second.hashCode());
    }
    return static_cast<std::int32_t>(h);
}

}  // namespace orvane::kernel
