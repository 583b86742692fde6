#pragma once
// The description of one rule set: namespace, version, identity, classifier, the rule sets it
// depends on and the identifier format of its names.

#include <string>
#include <vector>

#include "Orvane/DataKernel/Identifier.h"
#include "Orvane/Model/Record.h"

namespace orvane::kernel {

struct RuleSetManifest {
    static constexpr std::string_view kSerialName =
        "com.veltra.data.kernel.typesystem.objects.RuleSetManifest";
    static constexpr std::string_view PLATFORM = "Platform";
    // The built-in manifest of the platform's global rule set.
    static const RuleSetManifest& DEFAULT_PLATFORM();

    std::string ns;
    std::string version;
    std::string id;
    std::string classifier;
    std::vector<RuleSetManifest> dependencies;
    Identifier::Format identifierFormat = Identifier::Format::CAMEL_CASE;
    // Carried through JSON only; not compared.
    bool useDefault = true;

    bool operator==(const RuleSetManifest& o) const {
        return ns == o.ns && version == o.version && id == o.id && classifier == o.classifier &&
               dependencies == o.dependencies && identifierFormat == o.identifierFormat;
    }
    std::int32_t hashCode() const;
    std::string toString() const;
    static constexpr auto serde() {
        using namespace rec;
        using D = RuleSetManifest;
        return record<D>(kSerialName, "RuleSetManifest", field("namespace", &D::ns, Required),
                         field("version", &D::version, Required), field("id", &D::id, Required),
                         field("classifier", &D::classifier, Required),
                         field("dependencies", &D::dependencies, Required),
                         field("identifierFormat", &D::identifierFormat),
                         field("useDefault", &D::useDefault));
    }
};

}  // namespace orvane::kernel
