/*
 * Turns a field into a slab slot and reads, writes or clears it there. The field must be a
 * property definition; the page's class then supplies its offset, which indexes the slab array of
 * the value's kind. Mutations also compare the width of the field's type with the array they
 * touch, and keep the presence bits in step for words and doubles. Pointer slots have no bits,
 * since an absent value marks them empty. Failures on the way are rethrown as
 * IllegalArgumentException naming the field and the page type, with the first error as cause.
 */
#include "Orvane/DataKernel/SlabPage.h"

#include "Orvane/Model/Json.h"

namespace orvane::kernel {

// Grows to the word that holds the bit: bit 130 needs index 130 / 64 = 2, so three words, and sets
// bit 130 % 64 = 2 there.
void BitSet::set(std::size_t i) {
    if (i / 64 >= words_.size()) {
        words_.resize(i / 64 + 1);
    }
    words_[i / 64] |= std::uint64_t{1} << (i % 64);
}

// Type and slab pass the null check here, which is why the other methods dereference them without
// testing.
SlabPage::SlabPage(ClassPtr type, std::shared_ptr<Slab> slab, BitSet wordSet, BitSet dWordSet)
    : type_(requireNotNull(std::move(type))),
      slab_(requireNotNull(std::move(slab))),
      wordSet_(std::move(wordSet)),
      dWordSet_(std::move(dWordSet)) {}

// Offsets are looked up by property definition, so another kind of field is refused here. The
// exception does not reach the page's callers as it is: reading, writing and deleting call this
// inside their try blocks and wrap it.
const PropertyDefinition& SlabPage::property(const FieldDefinition& field) const {
    auto* property = dynamic_cast<const PropertyDefinition*>(&field);
    if (!property) {
        throw TypeCastException(field.toString() + " is not a property definition");
    }
    return *property;
}

// The offset lookup and the callback both run inside the try, so a foreign field and an index
// beyond the array give the same error. The callback decides which array or bit set the offset
// indexes.
template <class F>
auto SlabPage::reading(const FieldDefinition& field, F read) const
    -> decltype(read(std::int32_t{})) {
    try {
        return read(type_->offsetTo(property(field)));
    } catch (const Throwable&) {
        throw IllegalArgumentException(
            field.toString() + " is not a valid reference on page of type " + type_->toString(),
            capture(std::current_exception()));
    }
}

bool SlabPage::hasInteger(const FieldDefinition& field) const {
    return reading(field,
                   [&](std::int32_t i) { return wordSet_.get(static_cast<std::size_t>(i)); });
}
bool SlabPage::hasDouble(const FieldDefinition& field) const {
    return reading(field,
                   [&](std::int32_t i) { return dWordSet_.get(static_cast<std::size_t>(i)); });
}
// Does not consult the presence bit: a slot never written or unset reads as 0, just like a stored
// 0. Use hasInteger to tell them apart.
std::int32_t SlabPage::readInteger(const FieldDefinition& field) const {
    return reading(field, [&](std::int32_t i) { return slab_->readInteger(i); });
}
// Any nonzero word reads as true. A failure arrives already wrapped by readInteger and is wrapped
// again, so the original error is the cause of the cause.
bool SlabPage::readBoolean(const FieldDefinition& field) const {
    try {
        return readInteger(field) != 0;
    } catch (const Throwable&) {
        throw IllegalArgumentException(
            field.toString() + " is not a valid reference on page of type " + type_->toString(),
            capture(std::current_exception()));
    }
}
double SlabPage::readDouble(const FieldDefinition& field) const {
    return reading(field, [&](std::int32_t i) { return slab_->readDouble(i); });
}
Value SlabPage::readPointer(const FieldDefinition& field) const {
    return reading(field, [&](std::int32_t i) { return slab_->readPointer(i); });
}

bool SlabPage::equals(const KernelObject& other) const {
    if (this == &other) {
        return true;
    }
    // Exact classes are compared, so a SlabPage and a MutableSlabPage never match, even with the
    // same type and slab.
    if (typeid(*this) != typeid(other)) {
        return false;
    }
    // The virtual base rules out static_cast for this downcast; after the typeid test the
    // dynamic_cast cannot fail.
    auto& o = dynamic_cast<const SlabPage&>(other);
    return o.type_->equals(*type_) && *o.slab_ == *slab_;
}

// Built from the same two parts as equals. It follows the slab's contents, so a write changes the
// hash of a page already used as a key in a hashed container.
std::int32_t SlabPage::hashCode() const {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(type_->hashCode()) * 31u +
                                     static_cast<std::uint32_t>(slab_->hashCode()));
}

// ---------------------------------------------------------------------------------------------

MutableSlabPage::MutableSlabPage(ClassPtr type, std::shared_ptr<Slab> slab)
    : SlabPage(type, slab, BitSet(static_cast<std::size_t>(slab ? slab->wordCount() : 0)),
               BitSet(static_cast<std::size_t>(slab ? slab->dWordCount() : 0))) {}

// The width test sits inside the try, so a mismatch is also reported as an invalid key, with
// UnexpectedTypeException as its cause. valueText serves only the error message, but callers build
// it for successful writes too.
template <class F>
void MutableSlabPage::writing(const FieldDefinition& field, TypeWidth width,
                              const std::string& valueText, F write) {
    try {
        if (field.type()->width() != width) {
            throw UnexpectedTypeException(field.type());
        }
        write(type_->offsetTo(property(field)));
    } catch (const Throwable&) {
        throw IllegalArgumentException("Writing \"" + valueText + "\" to invalid key " +
                                           field.toString() + " on page of type " +
                                           type_->toString() + ".",
                                       capture(std::current_exception()));
    }
}

// Same order of checks as writing: first the width, then the offset, and only then is the slot
// touched.
template <class F>
void MutableSlabPage::deleting(const FieldDefinition& field, TypeWidth width, F unset) {
    try {
        if (field.type()->width() != width) {
            throw UnexpectedTypeException(field.type());
        }
        unset(type_->offsetTo(property(field)));
    } catch (const Throwable&) {
        throw IllegalArgumentException("Deleting invalid key " + field.toString() +
                                           " on page of type " + type_->toString() + ".",
                                       capture(std::current_exception()));
    }
}

void MutableSlabPage::writeInteger(const FieldDefinition& field, std::int32_t value) {
    writing(field, TypeWidth::WORD, std::to_string(value), [&](std::int32_t i) {
        // Marks the slot as present even when the value is 0, which the slab alone could not show.
        wordSet_.set(static_cast<std::size_t>(i));
        slab_->writeInteger(i, value);
    });
}
void MutableSlabPage::writeDouble(const FieldDefinition& field, double value) {
    writing(field, TypeWidth::DWORD, doubleToText(value), [&](std::int32_t i) {
        dWordSet_.set(static_cast<std::size_t>(i));
        slab_->writeDouble(i, value);
    });
}
void MutableSlabPage::writePointer(const FieldDefinition& field, Value value) {
    // The text is made before writing is entered, and so before the callback moves the value into
    // the slab. Storing an absent value has the effect of unsetPointer.
    writing(field, TypeWidth::POINTER, value.toString(),
            [&](std::int32_t i) { slab_->writePointer(i, std::move(value)); });
}
void MutableSlabPage::unsetInteger(const FieldDefinition& field) {
    deleting(field, TypeWidth::WORD, [&](std::int32_t i) {
        // Clearing the bit is not enough: equality and hash look only at the slab, so the slot
        // must return to 0 for this page to match one where the field was never written.
        wordSet_.clear(static_cast<std::size_t>(i));
        slab_->unsetInteger(i);
    });
}
void MutableSlabPage::unsetDouble(const FieldDefinition& field) {
    deleting(field, TypeWidth::DWORD, [&](std::int32_t i) {
        dWordSet_.clear(static_cast<std::size_t>(i));
        slab_->unsetDouble(i);
    });
}
void MutableSlabPage::unsetPointer(const FieldDefinition& field) {
    deleting(field, TypeWidth::POINTER, [&](std::int32_t i) { slab_->unsetPointer(i); });
}

}  // namespace orvane::kernel
