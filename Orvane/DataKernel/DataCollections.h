#pragma once
// The values of list-typed and group-typed fields: a list or a text-keyed map that also carries
// its collection type. The type is a label; only field assignment checks it.

#include <memory>
#include <string>
#include <vector>

#include "Orvane/DataKernel/KernelValue.h"
#include "Orvane/DataKernel/YType.h"
#include "Orvane/Model/OrderedMap.h"

namespace orvane::kernel {

class DataList : public KernelObject {
  public:
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.objects.providers.DataList";
    using Elements = std::vector<Value>;

    // Shares the list it is given.
    DataList(std::shared_ptr<const YListType> type, std::shared_ptr<Elements> delegate)
        : type_(std::move(type)), delegate_(std::move(delegate)) {}

    const std::shared_ptr<const YListType>& type() const { return type_; }
    const Elements& delegate() const { return *delegate_; }
    std::size_t size() const { return delegate_->size(); }
    bool isEmpty() const { return delegate_->empty(); }
    // IndexOutOfBoundsException outside the list.
    const Value& get(std::size_t index) const;
    bool contains(const Value& element) const;
    // UnsupportedOperationException, always.
    [[noreturn]] void subList(std::size_t from, std::size_t to) const;

    // Equal only to an object of exactly the same class with an equal type and equal elements.
    bool equals(const KernelObject& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
    std::string_view className() const override { return "DataList"; }
    std::string_view serialName() const override { return kSerialName; }

  protected:
    std::shared_ptr<const YListType> type_;
    std::shared_ptr<Elements> delegate_;
};

class MutableDataList final : public DataList {
  public:
    MutableDataList(std::shared_ptr<const YListType> type, std::shared_ptr<Elements> delegate)
        : DataList(std::move(type), std::move(delegate)) {}
    Elements& mutableDelegate() { return *delegate_; }
    void add(Value element) { delegate_->push_back(std::move(element)); }
    // IndexOutOfBoundsException past the end.
    void add(std::size_t index, Value element);
    // The previous element; IndexOutOfBoundsException outside the list.
    Value set(std::size_t index, Value element);
    Value removeAt(std::size_t index);
    void clear() { delegate_->clear(); }
    std::string_view className() const override { return "MutableDataList"; }
};

class DataGroup : public KernelObject {
  public:
    using Entries = OrderedMap<std::string, Value>;

    DataGroup(std::shared_ptr<const YGroupType> type, std::shared_ptr<Entries> map)
        : type_(std::move(type)), map_(std::move(map)) {}

    const std::shared_ptr<const YGroupType>& type() const { return type_; }
    const Entries& entries() const { return *map_; }
    std::size_t size() const { return map_->size(); }
    bool isEmpty() const { return map_->empty(); }
    bool containsKey(std::string_view key) const { return map_->get(key) != nullptr; }
    // Absent for a missing key.
    Value get(std::string_view key) const;

    // Equal to any group, mutable or not, with an equal type and equal entries.
    bool equals(const KernelObject& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override;
    std::string_view className() const override { return "DataGroup"; }

  protected:
    std::shared_ptr<const YGroupType> type_;
    std::shared_ptr<Entries> map_;
};

class MutableDataGroup final : public DataGroup {
  public:
    MutableDataGroup(std::shared_ptr<const YGroupType> type, std::shared_ptr<Entries> map)
        : DataGroup(std::move(type), std::move(map)) {}
    // The previous value, or absent.
    Value put(std::string key, Value value);
    Value remove(std::string_view key);
    void clear() { map_->clear(); }
    std::string_view className() const override { return "MutableDataGroup"; }
};

}  // namespace orvane::kernel
