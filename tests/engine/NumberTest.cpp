#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>

#include "engine/Number.h"

namespace {

// The standard library's own reading of a whole text as a double, or none.
std::optional<double> StandardReading(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

// Where the standard library cannot read a double, the fallback must take and refuse the same
// texts as from_chars does, or a price that reads on one build would not on another.
TEST(NumberTest, FloatingFallbackAgreesWithTheStandardReading) {
    const char* texts[] = {"4.99", "5", "1200.5", "0", "-3.25", ".5", "5.", "1e3", "",  " 4.99", "4.99 ",
                           "+4.99", "0x1A", "4,99", "4.99€", "abc", "1e999", "-", "."};
    for (const std::string text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(engine::detail::ParseFloating<double>(text), StandardReading(text));
        EXPECT_EQ(engine::ParseNumber<double>(text), StandardReading(text));
    }
}
