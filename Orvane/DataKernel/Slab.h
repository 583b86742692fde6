#pragma once
// Flat value storage behind pages and frames: word slots (integers, booleans), double-word slots
// and pointer slots (every other value), addressed by index; plus the page header that keeps one
// optional metadata value per Metadata key.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Orvane/DataKernel/KernelValue.h"

namespace orvane::kernel {

class Slab {
  public:
    // A negative count fails with IllegalArgumentException.
    Slab(std::int32_t wordCount, std::int32_t dWordCount, std::int32_t pointerCount);

    std::int32_t wordCount() const { return static_cast<std::int32_t>(words_.size()); }
    std::int32_t dWordCount() const { return static_cast<std::int32_t>(dWords_.size()); }
    std::int32_t pointerCount() const { return static_cast<std::int32_t>(pointers_.size()); }

    // Every index outside its array fails with IndexOutOfBoundsException.
    void writeBoolean(std::int32_t index, bool value) { writeInteger(index, value ? 1 : 0); }
    void unsetBoolean(std::int32_t index) { writeInteger(index, 0); }
    bool readBoolean(std::int32_t index) const { return readInteger(index) == 1; }
    void writeInteger(std::int32_t index, std::int32_t value) {
        words_[check(index, words_.size())] = value;
    }
    void unsetInteger(std::int32_t index) { writeInteger(index, 0); }
    std::int32_t readInteger(std::int32_t index) const {
        return words_[check(index, words_.size())];
    }
    void writeDouble(std::int32_t index, double value) {
        dWords_[check(index, dWords_.size())] = value;
    }
    void unsetDouble(std::int32_t index) { writeDouble(index, 0.0); }
    double readDouble(std::int32_t index) const { return dWords_[check(index, dWords_.size())]; }
    void writePointer(std::int32_t index, Value value) {
        pointers_[check(index, pointers_.size())] = std::move(value);
    }
    void unsetPointer(std::int32_t index) { writePointer(index, Value()); }
    const Value& readPointer(std::int32_t index) const {
        return pointers_[check(index, pointers_.size())];
    }

    // Doubles compare bitwise (NaN equals NaN, 0.0 differs from -0.0).
    bool operator==(const Slab& other) const;
    std::int32_t hashCode() const;
    std::string toString() const;

  private:
    static std::size_t check(std::int32_t index, std::size_t size);

    std::vector<std::int32_t> words_;
    std::vector<double> dWords_;
    std::vector<Value> pointers_;
};

enum class Metadata { DB_ID, MESSAGES, COMPATIBILITY, VERSION };
inline constexpr Metadata kAllMetadata[] = {Metadata::DB_ID, Metadata::MESSAGES,
                                            Metadata::COMPATIBILITY, Metadata::VERSION};

class Header {
  public:
    Value get(Metadata key) const;
    void put(Metadata key, Value value);
    // True when a present value is stored for the key.
    bool contains(Metadata key) const { return !get(key).isAbsent(); }
    // The raw array; IllegalStateException before anything was stored.
    const std::vector<Value>& metadata() const;

  private:
    std::optional<std::vector<Value>> metadata_;
};

}  // namespace orvane::kernel
