/*
 * Checks property values against allowed sets, pair lists and text formats, and hands each
 * violation to the caller's report callback. The set and pair rules look the value up in what they
 * hold, and on a miss report the rejected value with the valid ones. The format rules share one
 * invoke, which turns the value into text and asks the subclass's accepts. Three of them match a
 * regular expression compiled on first use; the phone rule just scans characters.
 */
#include "Orvane/DataKernel/Constraints.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Orvane/Runtime/Exceptions.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

namespace {
// A compiled pattern with a bounded match: the limits keep a hostile input from backtracking
// for long; a match that hits them counts as no match.
class Pattern {
  public:
    // Leaves nothing to release when it throws: a throwing constructor skips the destructor, and
    // code_ is still null then. The source need not end in a zero byte, since its length is
    // passed.
    explicit Pattern(std::string_view source) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(), PCRE2_UTF,
                              &error, &offset, nullptr);
        if (!code_) {
            throw IllegalStateException("Invalid pattern " + std::string(source));
        }
        // The result can be ignored: if no JIT code can be made, pcre2_match interprets the
        // pattern instead. The match limit binds both ways of matching, the depth limit just the
        // interpreter.
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
        context_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context_, 1'000'000);
        pcre2_set_depth_limit(context_, 10'000);
        // A JIT stack serves one match at a time: each thread matches on a stack of its own.
        pcre2_jit_stack_assign(context_, &threadStack, nullptr);
    }
    ~Pattern() {
        pcre2_match_context_free(context_);
        pcre2_code_free(code_);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Match data is created per call, so threads can share one Pattern. The search is unanchored;
    // a rule that must cover the whole text needs ^ and $ in its pattern.
    bool find(std::string_view text) const {
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
        int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                             data, context_);
        pcre2_match_data_free(data);
        // Every failure is a negative code, so no match, an exceeded limit and text that is not
        // valid UTF-8 all give false.
        return rc >= 0;
    }

  private:
    // PCRE2 calls this from within pcre2_match, on the matching thread, so the thread_local picks
    // that thread's stack. It starts at 32 KiB, can grow to 1 MiB and is freed when the thread
    // ends.
    static pcre2_jit_stack* threadStack(void*) {
        struct Stack {
            pcre2_jit_stack* stack = pcre2_jit_stack_create(32 * 1024, 1024 * 1024, nullptr);
            ~Stack() { pcre2_jit_stack_free(stack); }
        };
        thread_local Stack stack;
        return stack.stack;
    }

    pcre2_code* code_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

std::string joined(const auto& values) {
    std::string out;
    bool first = true;
    for (const Value& v : values) {
        if (!first) {
            out += ",";
        }
        first = false;
        out += v.toString();
    }
    return out;
}
}  // namespace

// Rules that don't override this hash alike for the whole class, which still fits the default
// equality by identity.
std::int32_t Constraint::hashCode() const {
    return unifiedHashCode(serialName());
}

void EnumeratedPointerConstraint::invoke(const Value& value, const ConstraintReport& report) const {
    if (!values_.contains(value)) {
        report(
            {"The value " + value.toString() + " is invalid. Valid values are " + joined(values_),
             MessageClassifier::NONE});
    }
}

bool EnumeratedPointerConstraint::equals(const Constraint& other) const {
    auto* o = dynamic_cast<const EnumeratedPointerConstraint*>(&other);
    return o && o->values_ == values_;
}

// A sum does not depend on order, so sets listing the same elements differently hash alike.
// Unsigned arithmetic lets it wrap, where signed overflow would be undefined.
std::int32_t EnumeratedPointerConstraint::hashCode() const {
    std::uint32_t h = 0;
    for (const Value& v : values_) {
        h += static_cast<std::uint32_t>(v.hashCode());
    }
    return static_cast<std::int32_t>(h);
}

std::string EnumeratedPointerConstraint::toString() const {
    std::string out = "EnumeratedPointerConstraint(values=[";
    bool first = true;
    for (const Value& v : values_) {
        out += (first ? "" : ", ") + v.toString();
        first = false;
    }
    return out + "])";
}

// Drops repeated pairs but not repeated first elements: (A,x), (A,y), (A,x) leaves two pairs and
// values_ = A, A. The first element is copied before the pair is moved from, and both vectors stay
// parallel.
PromptListPointerConstraint::PromptListPointerConstraint(std::vector<Pair> pairs) {
    for (Pair& pair : pairs) {
        if (std::find(pairs_.begin(), pairs_.end(), pair) == pairs_.end()) {
            values_.push_back(pair.first);
            pairs_.push_back(std::move(pair));
        }
    }
}

void PromptListPointerConstraint::invoke(const Value& value, const ConstraintReport& report) const {
    if (std::find(values_.begin(), values_.end(), value) == values_.end()) {
        report(
            {"The value " + value.toString() + " is invalid. Valid values are " + joined(values_),
             MessageClassifier::NONE});
    }
}

// Order is ignored. Looking in one direction is enough because both sides hold unique pairs and
// have the same size.
bool PromptListPointerConstraint::equals(const Constraint& other) const {
    auto* o = dynamic_cast<const PromptListPointerConstraint*>(&other);
    if (!o || o->pairs_.size() != pairs_.size()) {
        return false;
    }
    for (const Pair& pair : pairs_) {
        if (std::find(o->pairs_.begin(), o->pairs_.end(), pair) == o->pairs_.end()) {
            return false;
        }
    }
    return true;
}

// Summing over pairs keeps the hash independent of order, as equals requires.
std::int32_t PromptListPointerConstraint::hashCode() const {
    std::uint32_t h = 0;
    for (const Pair& pair : pairs_) {
        h += static_cast<std::uint32_t>(pair.first.hashCode() ^ pair.second.hashCode());
    }
    return static_cast<std::int32_t>(h);
}

std::string PromptListPointerConstraint::toString() const {
    std::string out = "PromptListPointerConstraint(pairs=[";
    bool first = true;
    for (const Pair& pair : pairs_) {
        out += (first ? "(" : ", (") + pair.first.toString() + ", " + pair.second.toString() + ")";
        first = false;
    }
    return out + "])";
}

// Any present value is judged by its text form, so it need not hold text itself.
void FormatConstraint::invoke(const Value& value, const ConstraintReport& report) const {
    if (value.isAbsent()) {
        throw NullValueException(kRequiredValueWasNull);
    }
    std::string text = value.toString();
    if (!accepts(text)) {
        report({text, MessageClassifier::EDITVALIDATE});
    }
}

std::string FormatConstraint::toString() const {
    std::string_view name = serialName();
    // Keeps what follows the last dot. Without a dot, rfind gives npos, and adding 1 wraps to 0,
    // which keeps the whole name.
    return std::string(name.substr(name.rfind('.') + 1));
}

namespace {
// The rule's pattern, compiled once and never freed: engine threads may still validate while the
// process exits.
template <class Rule>
bool matchesPattern(std::string_view text) {
    // Each Rule gets its own static. Its initialization is thread-safe, and if compiling throws,
    // the next call tries again.
    static const NoDestructor<Pattern> compiled(Rule::pattern);
    return compiled->find(text);
}
}  // namespace

bool ValidEmailConstraint::accepts(std::string_view text) const {
    return matchesPattern<ValidEmailConstraint>(text);
}

bool ValidPhoneNumberConstraint::accepts(std::string_view text) const {
    // Checks characters, not length or layout: 555-12x3 passes, a space or parenthesis fails, and
    // empty text passes because it has no character to refuse.
    return text.find_first_not_of("0123456789-xX") == std::string_view::npos;
}

bool ValidURLConstraint::accepts(std::string_view text) const {
    return matchesPattern<ValidURLConstraint>(text);
}

bool ValidSocialSecurityNumberConstraint::accepts(std::string_view text) const {
    // Each dash is optional by itself, so 000-00-0000, 000000000 and 000-000000 all pass.
    return matchesPattern<ValidSocialSecurityNumberConstraint>(text);
}

}  // namespace orvane::kernel
