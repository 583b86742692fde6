/*
 * Supplies the built-in platform manifest and gives manifests a hash and a text form, both of
 * which descend into the dependencies.
 */
#include "Orvane/DataKernel/RuleSetManifest.h"

#include "Orvane/DataKernel/UnifiedHashCode.h"
#include "Platform/Foundation/NoDestructor.h"

namespace orvane::kernel {

// Built on the first call, which C++ makes thread-safe for a local static; later calls return the
// same object.
const RuleSetManifest& RuleSetManifest::DEFAULT_PLATFORM() {
    // Never destroyed: engine threads may still use it while the process exits.
    static const NoDestructor<RuleSetManifest> manifest(
        RuleSetManifest{"GLOBAL",
                        "0.7.0",
                        "3f2b8c1e-5a4d-4c6b-9e7f-0d1a2b3c4d5e",
                        std::string(PLATFORM),
                        {},
                        Identifier::Format::CAMEL_CASE,
                        true});
    return *manifest;
}

std::int32_t RuleSetManifest::hashCode() const {
    std::uint32_t h = static_cast<std::uint32_t>(unifiedHashCode(ns));
    h = 31 * h + static_cast<std::uint32_t>(unifiedHashCode(version));
    h = 31 * h + static_cast<std::uint32_t>(unifiedHashCode(id));
    h = 31 * h + static_cast<std::uint32_t>(unifiedHashCode(classifier));
    // Dependencies get a hash of their own that starts at 1, so an empty list adds 1 and the order
    // of entries matters.
    std::uint32_t deps = 1;
    for (const RuleSetManifest& d : dependencies) {
        deps = 31 * deps + static_cast<std::uint32_t>(d.hashCode());
    }
    h = 31 * h + deps;
    // Adds the numeric value of the format plus one, so reordering the enumerators changes the
    // hashes.
    h = 31 * h + static_cast<std::uint32_t>(identifierFormat) + 1;
    return static_cast<std::int32_t>(h);
}

std::string RuleSetManifest::toString() const {
    std::string deps = "[";
    for (std::size_t i = 0; i < dependencies.size(); ++i) {
        deps += (i ? ", " : "") + dependencies[i].toString();
    }
    // The kernel:: prefix is needed because the member toString hides the namespace function.
    return "RuleSetManifest(namespace=" + ns + ", version=" + version + ", id=" + id +
           ", classifier=" + classifier + ", dependencies=" + deps +
           "], identifierFormat=" + std::string(kernel::toString(identifierFormat)) + ")";
}

}  // namespace orvane::kernel
