// Client-expression compiler and evaluator: any text compiles to a tree or fails with one of the
// engine's exceptions, and a compiled tree evaluates or fails the same way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Orvane/Runtime/Exceptions.h"
#include "Orvane/Widgets/Tree/Expression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        auto expression = orvane::widgets::toExpression(text);
        (void)expression->toString();
        // Every argument bound to a few typed texts in turn: empty, a number, a boolean, text.
        for (std::string_view value : {"", "0", "5.5", "true", "x,y", "-3"}) {
            orvane::widgets::ExpressionArguments arguments;
            for (const std::string& name : expression->argumentNames())
                arguments.emplace(name, value);
            try {
                (void)expression->result(arguments);
            } catch (const orvane::Throwable&) {
            }
        }
    } catch (const orvane::Throwable&) {
    }
    return 0;
}
