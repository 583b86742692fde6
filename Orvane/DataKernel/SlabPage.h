/*
 * Splits a page into a reading base and a writing subclass over the same state. The base resolves
 * fields and exposes reads, presence tests and metadata; the subclass adds writes that update slab
 * and presence bits together. Booleans have no storage of their own and pass through the integer
 * methods, sharing their slots and bits.
 */
#pragma once
// An instance of a class in memory: the class definition, the slab holding its property values,
// one presence bit per word and double-word slot, and a metadata header.

#include <cstdint>
#include <memory>
#include <vector>

#include "Orvane/DataKernel/ClassDefinition.h"
#include "Orvane/DataKernel/DataProvider.h"
#include "Orvane/DataKernel/Slab.h"

namespace orvane::kernel {

// A growable bit set; bits beyond its size read as clear.
class BitSet {
  public:
    // Rounds up to whole 64-bit words: 0 bits need none, 64 need one, 65 need two.
    explicit BitSet(std::size_t size = 0) : words_((size + 63) / 64) {}
    bool get(std::size_t i) const {
        return i / 64 < words_.size() && (words_[i / 64] >> (i % 64)) & 1u;
    }
    void set(std::size_t i);
    // Does not grow the set, since a bit beyond the end already reads as clear.
    void clear(std::size_t i) {
        if (i / 64 < words_.size()) {
            words_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
        }
    }

  private:
    std::vector<std::uint64_t> words_;
};

// The virtual base lets a subclass that reaches DataProvider by another virtual path still hold a
// single copy of it.
class SlabPage : public virtual DataProvider {
  public:
    SlabPage(ClassPtr type, std::shared_ptr<Slab> slab, BitSet wordSet, BitSet dWordSet);

    RecordTypePtr type() const override { return type_; }
    const ClassPtr& classDefinition() const { return type_; }
    // Hands out the live, writable slab. Writing through it bypasses the width checks and leaves
    // the presence bits unchanged.
    const std::shared_ptr<Slab>& slab() const { return slab_; }
    const Header& header() const { return header_; }

    Value getMetadata(Metadata metadata) const override { return header_.get(metadata); }
    bool hasMetadata(Metadata metadata) const override { return header_.contains(metadata); }
    bool hasBoolean(const FieldDefinition& field) const override { return hasInteger(field); }
    bool hasDouble(const FieldDefinition& field) const override;
    bool hasInteger(const FieldDefinition& field) const override;
    // Presence is judged from the stored value itself, so this also sees pointers placed in the
    // slab before the page was made.
    bool hasPointer(const FieldDefinition& field) const override {
        return !readPointer(field).isAbsent();
    }
    bool readBoolean(const FieldDefinition& field) const override;
    double readDouble(const FieldDefinition& field) const override;
    std::int32_t readInteger(const FieldDefinition& field) const override;
    Value readPointer(const FieldDefinition& field) const override;

    // Same concrete class, equal types and equal slabs; presence bits and headers do not count.
    bool equals(const KernelObject& other) const override;
    std::int32_t hashCode() const override;
    std::string toString() const override {
        return "Page(type=" + type_->toString() + ", slab=" + slab_->toString() + ")";
    }
    std::string_view className() const override { return "SlabPage"; }

  protected:
    const PropertyDefinition& property(const FieldDefinition& field) const;
    // Runs a read, replacing its failure by the page's invalid-reference error.
    template <class F>
    auto reading(const FieldDefinition& field, F read) const -> decltype(read(std::int32_t{}));

    // Together with the slab it decides equality and hash; its offsets must fit the slab's array
    // sizes, or accesses fail.
    ClassPtr type_;
    // Shared, not copied: pages built on one slab see each other's values, but each keeps its own
    // presence bits.
    std::shared_ptr<Slab> slab_;
    // Indexed by word slot, for integers and booleans alike; dWordSet_ is indexed by double-word
    // slot, a separate numbering.
    BitSet wordSet_;
    BitSet dWordSet_;
    Header header_;
};

class MutableSlabPage final : public SlabPage, public MutableDataProvider {
  public:
    // Starts with all presence bits clear, sized from the slab. Numbers already in the slab can be
    // read, but hasInteger and hasDouble deny them until they are written through this page. A
    // null slab counts as size 0 here, so that it gets as far as the base constructor's null
    // check.
    MutableSlabPage(ClassPtr type, std::shared_ptr<Slab> slab);

    void putMetadata(Metadata metadata, Value value) override {
        header_.put(metadata, std::move(value));
    }
    void unsetBoolean(const FieldDefinition& field) override { unsetInteger(field); }
    void unsetDouble(const FieldDefinition& field) override;
    void unsetInteger(const FieldDefinition& field) override;
    void unsetPointer(const FieldDefinition& field) override;
    // Stored as 1 or 0, and a failed write quotes that number in its message rather than true or
    // false.
    void writeBoolean(const FieldDefinition& field, bool value) override {
        writeInteger(field, value ? 1 : 0);
    }
    void writeDouble(const FieldDefinition& field, double value) override;
    void writeInteger(const FieldDefinition& field, std::int32_t value) override;
    void writePointer(const FieldDefinition& field, Value value) override;

    std::string toString() const override {
        return "MutablePage(type=" + type_->toString() + ", slab=" + slab_->toString() + ")";
    }
    std::string_view className() const override { return "MutableSlabPage"; }

  private:
    // Defined in the .cpp file, so it can be used only there; the same holds for deleting.
    template <class F>
    void writing(const FieldDefinition& field, TypeWidth width, const std::string& valueText,
                 F write);
    template <class F>
    void deleting(const FieldDefinition& field, TypeWidth width, F unset);
};

}  // namespace orvane::kernel
