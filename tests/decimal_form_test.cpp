// The "%ld" form against the standard library's integer conversion, at every
// change of digit count and over a dense range; the counter that face numbers
// count up with, the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "conversion/convert_model.h"
#include "writer/line_buffer.h"
#include "writer/number_forms.h"
#include "writer/text_output.h"

namespace grelvin {
namespace {

std::string standardDecimal(std::int32_t value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

TEST(DecimalForm, MatchesTheStandardConversion) {
    std::vector<std::int64_t> values;
    for (std::int64_t power = 1; power <= 1'000'000'000; power *= 10) {
        for (const std::int64_t near : {power - 1, power, power + 1}) {
            values.push_back(near);
            values.push_back(-near);
        }
    }
    for (std::int64_t value = -70'000; value <= 140'000; ++value) {
        values.push_back(value);
    }
    values.push_back(std::numeric_limits<std::int32_t>::max());
    values.push_back(std::numeric_limits<std::int32_t>::min());
    values.push_back(std::numeric_limits<std::int32_t>::min() + 1);
    for (const std::int64_t wide : values) {
        const auto value = static_cast<std::int32_t>(wide);
        char text[16];
        const std::size_t length = formatDecimal(value, text);
        ASSERT_EQ(std::string(text, length), standardDecimal(value)) << value;
    }
}

// Counted up from just below every change of digit count, and of the digits
// before the last eight, to just after it, as the face lines write it.
TEST(DecimalForm, TheCounterCountsUpAsTheStandardConversionWrites) {
    std::vector<std::int64_t> starts = {0};
    for (std::int64_t power = 10; power <= 1'000'000'000; power *= 10) {
        starts.push_back(std::max<std::int64_t>(0, power - 12));
    }
    for (std::int64_t high = 1; high <= 21; ++high) {
        starts.push_back(high * 100'000'000 - 12);
    }
    starts.push_back(std::numeric_limits<std::int32_t>::max() - 24);
    constexpr int kSteps = 24;
    for (const std::int64_t start : starts) {
        std::string text;
        std::string expected;
        {
            auto output = std::make_unique<TextOutput>(stringSink(text));
            LineBuffer line(*output);
            DecimalCounter counter(static_cast<std::size_t>(start));
            for (int step = 0; step < kSteps; ++step, counter.increment()) {
                line.endLine(line.beginLine().putCounter(counter));
                expected += standardDecimal(static_cast<std::int32_t>(start + step)) + "\r\n";
            }
            flushTextOutput(*output);
        }
        ASSERT_EQ(text, expected) << "from " << start;
    }
}

}  // namespace
}  // namespace grelvin
