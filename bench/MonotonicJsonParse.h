#pragma once
// The Boost.JSON parse an expert writes for a parse-then-walk, the baseline of the engine's
// decoders: one parser kept from one document to the next for its stacks, and each document in a
// monotonic resource, which allocates a few growing blocks and frees them all at once.

#include <benchmark/benchmark.h>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>

#include <string_view>

inline void parseIntoMonotonicResource(boost::json::parser& parser, std::string_view text) {
    boost::json::monotonic_resource memory;
    parser.reset(&memory);
    parser.write(text.data(), text.size());
    benchmark::DoNotOptimize(parser.release());
    parser.reset();  // lets go of the resource before it goes
}
