// libFuzzer target for the data-model decoder: any input either fails with one of the engine's
// exceptions or decodes into a model whose encoding is stable under a second round trip.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Orvane/DataKernel/SerializationModules.h"

using namespace orvane;
using namespace orvane::kernel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool encodeDefaults : {false, true}) {
        const JsonConfiguration configuration{encodeDefaults, true};
        std::string once;
        try {
            DataModel model = decodeFromString<DataModel>(text, classMapDSLModule(), configuration);
            once = encodeToString(model, classMapDSLModule(), configuration);
        } catch (const Throwable&) {
            return 0;  // refused with a clear error: fine
        }
        // What the encoder wrote must read back and encode to the same text.
        DataModel again = decodeFromString<DataModel>(once, classMapDSLModule(), configuration);
        if (encodeToString(again, classMapDSLModule(), configuration) != once) {
            std::abort();
        }
    }
    return 0;
}
