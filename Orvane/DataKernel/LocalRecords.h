#pragma once
// Record types without classes: the symbol table of a stack frame (local variables by slot
// position) and the one parameter record type of parameter pages (parameters by definition).

#include <memory>
#include <string>
#include <vector>

#include "Orvane/DataKernel/DataProvider.h"
#include "Orvane/DataKernel/Slab.h"
#include "Orvane/DataKernel/YType.h"
#include "Orvane/Model/OrderedMap.h"

namespace orvane::kernel {

class LocalVariable final : public FieldDefinition {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.locals.LocalVariable";
    LocalVariable(std::string name, YTypePtr type, std::int32_t position)
        : name_(std::move(name)), type_(requireNotNull(std::move(type))), position_(position) {}
    const std::string& name() const override { return name_; }
    const YTypePtr& type() const override { return type_; }
    std::int32_t position() const { return position_; }
    bool equals(const FieldDefinition& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
    std::string_view serialName() const override { return kSerialName; }

  private:
    std::string name_;
    YTypePtr type_;
    std::int32_t position_;
};
using LocalVariablePtr = std::shared_ptr<const LocalVariable>;

class YSymbolTable final : public YRecordType {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.locals.YSymbolTable";
    // UndefinedFieldException (record type "Parameter") for a declared name without a variable.
    YSymbolTable(OrderedMap<std::string, LocalVariablePtr> symbols, std::vector<std::int32_t> maxes,
                 std::vector<std::string> declNames);

    const OrderedMap<std::string, LocalVariablePtr>& symbols() const { return symbols_; }
    const std::vector<std::int32_t>& maxes() const { return maxes_; }
    const std::vector<std::string>& declNames() const { return declNames_; }
    const std::vector<LocalVariablePtr>& declarations() const { return declarations_; }

    std::vector<FieldPtr> fields() const override;
    const Identifier& identifier() const override;
    const std::string& name() const override;
    using YRecordType::getField;
    FieldPtr getField(std::string_view name) const override;
    bool isAncestorOf(const YRecordType* other) const override;
    std::shared_ptr<MutableDataProvider> newInstance() const override;
    void accept(YTypeVisitor& visitor) const override { visitor.visit(*this); }
    bool equals(const YType& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
    std::string_view serialName() const override { return kSerialName; }

  private:
    OrderedMap<std::string, LocalVariablePtr> symbols_;
    std::vector<std::int32_t> maxes_;
    std::vector<std::string> declNames_;
    std::vector<LocalVariablePtr> declarations_;
};

// A parameter; equal to any parameter definition with the same name, whatever its type.
class ParamDefinition final : public FieldDefinition {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.params.ParamDefinition";
    ParamDefinition(YTypePtr type, std::string name)
        : type_(requireNotNull(std::move(type))), name_(std::move(name)) {}
    const std::string& name() const override { return name_; }
    const YTypePtr& type() const override { return type_; }
    bool equals(const FieldDefinition& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
    std::string_view serialName() const override { return kSerialName; }

  private:
    YTypePtr type_;
    std::string name_;
};

// The record type of every parameter page; it knows no parameter, so every lookup is refused.
class YParamRecordType final : public YRecordType {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.records.params.YParamRecordType";
    static const std::shared_ptr<const YParamRecordType>& instance();
    std::vector<FieldPtr> fields() const override;
    const Identifier& identifier() const override;
    const std::string& name() const override;
    using YRecordType::getField;
    FieldPtr getField(std::string_view name) const override;
    bool isAncestorOf(const YRecordType* other) const override;
    std::shared_ptr<MutableDataProvider> newInstance() const override;
    void accept(YTypeVisitor& visitor) const override { visitor.visit(*this); }
    std::int32_t hashCode() const override { return 29; }
    std::string toString() const override { return "YParamRecordType"; }
    std::string_view serialName() const override { return kSerialName; }
};

// The locals of one activation over a slab; every presence test is true.
class YFrozenFrame : public virtual DataProvider {
  public:
    YFrozenFrame(std::shared_ptr<std::vector<std::shared_ptr<const YSymbolTable>>> virtualFrames,
                 std::shared_ptr<Slab> slab)
        : virtualFrames_(std::move(virtualFrames)), slab_(std::move(slab)) {}

    // The last symbol table; NoSuchElementException when there is none.
    RecordTypePtr type() const override;
    const std::shared_ptr<Slab>& slab() const { return slab_; }
    std::vector<std::shared_ptr<const YSymbolTable>>& virtualFrames() const {
        return *virtualFrames_;
    }

    bool hasBoolean(const FieldDefinition&) const override { return true; }
    bool hasDouble(const FieldDefinition&) const override { return true; }
    bool hasInteger(const FieldDefinition&) const override { return true; }
    bool hasPointer(const FieldDefinition&) const override { return true; }
    bool readBoolean(const FieldDefinition& field) const override {
        return slab_->readBoolean(position(field));
    }
    double readDouble(const FieldDefinition& field) const override {
        return slab_->readDouble(position(field));
    }
    std::int32_t readInteger(const FieldDefinition& field) const override {
        return slab_->readInteger(position(field));
    }
    Value readPointer(const FieldDefinition& field) const override {
        return slab_->readPointer(position(field));
    }

    bool equals(const KernelObject& other) const override { return this == &other; }
    std::int32_t hashCode() const override;
    std::string toString() const override { return "YFrozenFrame"; }
    std::string_view className() const override { return "YFrozenFrame"; }

  protected:
    static std::int32_t position(const FieldDefinition& field);
    std::shared_ptr<std::vector<std::shared_ptr<const YSymbolTable>>> virtualFrames_;
    std::shared_ptr<Slab> slab_;
};

class YStackFrame final : public YFrozenFrame, public MutableDataProvider {
  public:
    YStackFrame(std::shared_ptr<const YSymbolTable> table, std::shared_ptr<Slab> slab);

    void unsetBoolean(const FieldDefinition& field) override {
        slab_->unsetBoolean(position(field));
    }
    void unsetDouble(const FieldDefinition& field) override { slab_->unsetDouble(position(field)); }
    void unsetInteger(const FieldDefinition& field) override {
        slab_->unsetInteger(position(field));
    }
    void unsetPointer(const FieldDefinition& field) override {
        slab_->unsetPointer(position(field));
    }
    void writeBoolean(const FieldDefinition& field, bool v) override {
        slab_->writeBoolean(position(field), v);
    }
    void writeDouble(const FieldDefinition& field, double v) override {
        slab_->writeDouble(position(field), v);
    }
    void writeInteger(const FieldDefinition& field, std::int32_t v) override {
        slab_->writeInteger(position(field), v);
    }
    void writePointer(const FieldDefinition& field, Value v) override {
        slab_->writePointer(position(field), std::move(v));
    }
    std::string toString() const override { return "YStackFrame"; }
    std::string_view className() const override { return "YStackFrame"; }
};

// The values of one call's parameters, by parameter definition (compared by name).
class ParameterPage final : public MutableDataProvider {
  public:
    RecordTypePtr type() const override { return YParamRecordType::instance(); }
    bool hasBoolean(const FieldDefinition& field) const override { return find(field) != nullptr; }
    bool hasDouble(const FieldDefinition& field) const override { return find(field) != nullptr; }
    bool hasInteger(const FieldDefinition& field) const override { return find(field) != nullptr; }
    bool hasPointer(const FieldDefinition& field) const override { return find(field) != nullptr; }
    // NullValueException without a value, TypeCastException for a value of another kind.
    bool readBoolean(const FieldDefinition& field) const override;
    double readDouble(const FieldDefinition& field) const override;
    std::int32_t readInteger(const FieldDefinition& field) const override;
    Value readPointer(const FieldDefinition& field) const override;
    void unsetBoolean(const FieldDefinition& field) override { erase(field); }
    void unsetDouble(const FieldDefinition& field) override { erase(field); }
    void unsetInteger(const FieldDefinition& field) override { erase(field); }
    void unsetPointer(const FieldDefinition& field) override { erase(field); }
    void writeBoolean(const FieldDefinition& field, bool v) override { store(field, v); }
    void writeDouble(const FieldDefinition& field, double v) override { store(field, v); }
    void writeInteger(const FieldDefinition& field, std::int32_t v) override { store(field, v); }
    void writePointer(const FieldDefinition& field, Value v) override {
        store(field, std::move(v));
    }

    bool equals(const KernelObject& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override { return "ParameterPage"; }
    std::string_view className() const override { return "ParameterPage"; }

  private:
    using Entry = std::pair<std::shared_ptr<const ParamDefinition>, Value>;
    const Value* find(const FieldDefinition& field) const;
    void store(const FieldDefinition& field, Value value);
    void erase(const FieldDefinition& field);
    template <class T>
    T read(const FieldDefinition& field) const;

    std::vector<Entry> entries_;
};

}  // namespace orvane::kernel
