// The view-metadata decoder on arbitrary bytes: every input either decodes into a tree whose
// equality, hash and text form work, or fails with one of the engine's exceptions.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Orvane/Metadata/ViewMetadata.h"

namespace {

using namespace orvane;
using namespace orvane::views;

void exercise(const ElementRef& element) {
    const ViewElement& e = *element;
    if (!(e == e)) {
        std::abort();
    }
    (void)e.hashCode();
    (void)e.toString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Annotated strings read back as what they write.
    AnnotatedString annotated = AnnotatedString::parse(std::string(text));
    if (!(AnnotatedString::parse(annotated.write()) == annotated)) {
        std::abort();
    }

    JsonElement json;
    try {
        json = parseJson(text);
    } catch (const Throwable&) {
        return 0;
    }
    try {
        exercise(ViewElementSerializer::decode(json));
    } catch (const Throwable&) {
    }
    try {
        exercise(ElementByType::decode(json));
    } catch (const Throwable&) {
    }
    return 0;
}
