/*
 * Implements typed lists and text-keyed groups over containers held by shared pointer. The mutable
 * classes write straight into that container, so a change shows in every object sharing it and
 * alters its hash and equality. Equality and hashing include the collection type as well as the
 * contents. None of the writes here compares an element with that type.
 */
#include "Orvane/DataKernel/DataCollections.h"

#include <algorithm>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Runtime/Exceptions.h"

namespace orvane::kernel {

namespace {
// Valid indexes run from 0 to size - 1, so an empty list refuses them all.
void checkIndex(std::size_t index, std::size_t size) {
    if (index >= size) {
        throw IndexOutOfBoundsException("Index " + std::to_string(index) +
                                        " out of bounds for length " + std::to_string(size));
    }
}
}  // namespace

const Value& DataList::get(std::size_t index) const {
    checkIndex(index, delegate_->size());
    return (*delegate_)[index];
}

bool DataList::contains(const Value& element) const {
    return std::find(delegate_->begin(), delegate_->end(), element) != delegate_->end();
}

void DataList::subList(std::size_t, std::size_t) const {
    throw UnsupportedOperationException();
}

bool DataList::equals(const KernelObject& other) const {
    if (this == &other) {
        return true;
    }
    // Comparing exact classes keeps equality symmetric: a DataList and a MutableDataList with the
    // same contents are unequal, whichever side is asked.
    if (typeid(*this) != typeid(other)) {
        return false;
    }
    auto& o = static_cast<const DataList&>(other);
    return o.type_->equals(*type_) && *o.delegate_ == *delegate_;
}

// Depends on order: elements hashing to a and b give h = 31 * (31 + a) + b, and an empty list
// gives 1. The type's hash times 31 is then added.
std::int32_t DataList::hashCode() const {
    std::uint32_t h = 1;
    for (const Value& v : *delegate_) {
        h = 31 * h + static_cast<std::uint32_t>(v.hashCode());
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(type_->hashCode()) * 31u + h);
}

std::string DataList::toString() const {
    std::string out = "[";
    for (std::size_t i = 0; i < delegate_->size(); ++i) {
        if (i) {
            out += ", ";
        }
        out += (*delegate_)[i].toString();
    }
    return out + "]";
}

void MutableDataList::add(std::size_t index, Value element) {
    // An index equal to the size is allowed and appends. Beyond it checkIndex always throws: index
    // 3 in a list of 2 fails.
    if (index > delegate_->size()) {
        checkIndex(index, delegate_->size());
    }
    delegate_->insert(delegate_->begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
}

Value MutableDataList::set(std::size_t index, Value element) {
    checkIndex(index, delegate_->size());
    return std::exchange((*delegate_)[index], std::move(element));
}

Value MutableDataList::removeAt(std::size_t index) {
    checkIndex(index, delegate_->size());
    // Taken out before erase, which shifts the later elements down over this slot.
    Value removed = std::move((*delegate_)[index]);
    delegate_->erase(delegate_->begin() + static_cast<std::ptrdiff_t>(index));
    return removed;
}

// Returns a copy. A key stored with an absent value looks the same as a missing key here;
// containsKey tells them apart.
Value DataGroup::get(std::string_view key) const {
    const Value* v = map_->get(key);
    return v ? *v : Value();
}

bool DataGroup::equals(const KernelObject& other) const {
    if (this == &other) {
        return true;
    }
    // Unlike DataList, the cast accepts either group class, so a mutable and a read-only group can
    // be equal.
    auto* o = dynamic_cast<const DataGroup*>(&other);
    return o && o->type_->equals(*type_) && *o->map_ == *map_;
}

// Adding up the entry hashes makes the result independent of entry order.
std::int32_t DataGroup::hashCode() const {
    std::uint32_t h = 0;
    for (const auto& [k, v] : *map_) {
        h += static_cast<std::uint32_t>(unifiedHashCode(k) ^ v.hashCode());
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(type_->hashCode()) * 31u + h);
}

std::string DataGroup::toString() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, v] : *map_) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += k + "=" + v.toString();
    }
    return out + "}";
}

// An existing key has its value replaced in place, so the entry keeps its position. The append is
// reached just for a new key, which keeps keys unique.
Value MutableDataGroup::put(std::string key, Value value) {
    if (Value* existing = map_->get(key)) {
        return std::exchange(*existing, std::move(value));
    }
    map_->append(std::move(key), std::move(value));
    return {};
}

Value MutableDataGroup::remove(std::string_view key) {
    auto it = map_->find(key);
    if (it == map_->end()) {
        return {};
    }
    // The value must be moved out first, since erase invalidates the iterator.
    Value removed = std::move(it->second);
    map_->erase(it);
    return removed;
}

}  // namespace orvane::kernel
