/*
 * Computes the hash and the text form of an invocation, the key under which DataPageCache shares
 * loads.
 */
#include "Orvane/UseCases/DataPageCache.h"

#include "Orvane/Model/Record.h"

namespace orvane::view {

std::size_t DataPageCache::InvocationParams::hash() const {
    // Going through an unsigned 32-bit value keeps a negative hash from filling the upper bits.
    std::size_t h = static_cast<std::uint32_t>(hashOf(dataPageName));
    h = 31 * h + static_cast<std::uint32_t>(hashOf(parameters));
    h = 31 * h + static_cast<std::uint32_t>(hashOf(query));
    return 31 * h + static_cast<std::uint32_t>(hashOf(paging));
}

std::string DataPageCache::InvocationParams::toString() const {
    return "InvocationParams(dataPageName=" + dataPageName + ", parameters=" + textOf(parameters) +
           ", query=" + textOf(query) + ", paging=" + textOf(paging) + ")";
}

}  // namespace orvane::view
