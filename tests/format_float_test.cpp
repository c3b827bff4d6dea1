// The general float form: formatFloat, its slow exact path and the big-integer
// reference they are checked against.
#include "writer/format_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale>
#include <random>
#include <string>
#include <vector>

#include "support/float_reference.h"

namespace grelvin {
namespace {

// Formats through formatFloat into a stack buffer of kFloatTextCapacity bytes and returns the text
// it wrote.
std::string fastForm(double value) {
    char text[kFloatTextCapacity];
    return std::string(text, formatFloat(value, text));
}

// Same as fastForm, but through detail::formatFloatFromExpansion, so both paths can be checked
// against one expected text.
std::string expansionForm(double value) {
    char text[kFloatTextCapacity];
    return std::string(text, detail::formatFloatFromExpansion(value, text));
}

// Produces a label for failure messages: the round-trip text from std::to_chars, then the bit
// pattern as sixteen hex digits. For example, 0.0 gives "0" from the hex conversion, so fifteen
// zeros are prepended to make 0x0000000000000000.
std::string describe(double value) {
    char text[40];
    const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
    char bits[16];
    const auto bitsEnd =
        std::to_chars(bits, bits + 16, std::bit_cast<std::uint64_t>(value), 16).ptr;
    const auto digits = static_cast<std::size_t>(bitsEnd - bits);
    return std::string(text, end) + " (0x" + std::string(16 - digits, '0') +
           std::string(bits, digits) + ")";
}

::testing::AssertionResult matchesReference(double value) {
    // Returns an AssertionResult rather than a bool, so a mismatch reports the value, its bits and
    // both texts.
    const std::string expected = referenceFloatForm(value);
    const std::string actual = fastForm(value);
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << describe(value) << ": formatFloat gives \"" << actual
                                         << "\", the reference \"" << expected << "\"";
}

// The value and its neighbours up to `steps` ulps of its own type either way,
// in both signs.
template <typename Float>
void expectNeighbourhoodMatches(Float value, int steps) {
    // Step 0 checks the value itself. Each later step moves `below` one ulp toward zero and
    // `above` one ulp toward infinity. A float widens exactly to double, so float neighbours reach
    // matchesReference carrying float values.
    Float below = value;
    Float above = value;
    for (int i = 0; i <= steps; ++i) {
        for (const Float v : {below, above, -below, -above}) {
            EXPECT_TRUE(matchesReference(v));
        }
        below = std::nextafter(below, Float{0});
        above = std::nextafter(above, std::numeric_limits<Float>::infinity());
    }
}

// The from_chars result is not checked; text it rejects leaves the value at 0.
double parse(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

struct Example {
    double value;
    const char* text;
};

// Checks the reference against the known text, and both formatting paths
// against the same text.
void expectForms(const std::vector<Example>& examples) {
    for (const Example& example : examples) {
        SCOPED_TRACE(describe(example.value));
        // The reference is checked on its own, so a wrong reference fails here and not only as a
        // formatter mismatch.
        EXPECT_EQ(referenceFloatForm(example.value), example.text);
        EXPECT_EQ(fastForm(example.value), example.text);
        EXPECT_EQ(expansionForm(example.value), example.text);
    }
}

TEST(FloatForm, KnownValues) {
    // These show the six-significant-digit general form. 99999.953125 rounds to 100000, which
    // still fits six digits and stays fixed. 999999.5 rounds up to a seventh digit, so its
    // exponent becomes 6 and it switches to the exponent form. Exponents are printed with at least
    // three digits, and zero carries no sign.
    expectForms({
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-2.75, "-2.75"},
        {0.1f, "0.1"},
        {1.0f / 3.0f, "0.333333"},
        {12345.599609375, "12345.6"},
        {123456.0, "123456"},
        {99999.953125, "100000"},
        {999999.5, "1e+006"},
        {1234567.0, "1.23457e+006"},
        {1234565.0, "1.23457e+006"},
        {1.015625, "1.01563"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-005"},
        {0.000123456f, "0.000123456"},
        {3.40282347e38f, "3.40282e+038"},
        {std::numeric_limits<float>::denorm_min(), "1.4013e-045"},
        {-100.0, "-100"},
        {0.5, "0.5"},
        {-0.0009765625, "-0.000976563"},
        {1e100, "1e+100"},
        {-1.5e-300, "-1.5e-300"},
    });
}

TEST(FloatForm, LimitsAndSubnormals) {
    using Double = std::numeric_limits<double>;
    using Float = std::numeric_limits<float>;
    // The largest subnormal and the smallest normal value round to the same six digits, for double
    // and for float alike.
    expectForms({
        {Double::denorm_min(), "4.94066e-324"},
        {-2 * Double::denorm_min(), "-9.88131e-324"},
        {std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}), "2.22507e-308"},
        {Double::min(), "2.22507e-308"},
        {Double::max(), "1.79769e+308"},
        {-Double::max(), "-1.79769e+308"},
        {Float::min(), "1.17549e-038"},
        {std::bit_cast<float>(std::uint32_t{0x007FFFFF}), "1.17549e-038"},
        {Float::max(), "3.40282e+038"},
        {-Float::denorm_min(), "-1.4013e-045"},
    });
}

TEST(FloatForm, InfinitiesAndNaNs) {
    const struct {
        std::uint64_t bits;
        const char* text;
    } cases[] = {
        {0x7FF0000000000000, "1.#INF"},   {0xFFF0000000000000, "-1.#INF"},
        {0xFFF8000000000000, "-1.#IND"},  {0x7FF8000000000000, "1.#QNAN"},
        {0x7FFFFFFFFFFFFFFF, "1.#QNAN"},  {0xFFF8000000000001, "-1.#QNAN"},
        {0xFFFC000000000000, "-1.#QNAN"}, {0x7FF0000000000001, "1.#SNAN"},
        {0x7FF7FFFFFFFFFFFF, "1.#SNAN"},  {0xFFF4000000000000, "-1.#SNAN"},
        {0x8000000000000000, "0"},
    };
    for (const auto& c : cases) {
        // The sign bit together with only the quiet bit gives "-1.#IND". Any other quiet pattern
        // gives QNAN. A nonzero mantissa with the quiet bit clear gives SNAN. The sign bit alone
        // is negative zero and prints "0".
        expectForms({{std::bit_cast<double>(c.bits), c.text}});
    }
}

// The double nearest 10^k and a few ulps around it, for every k a double
// reaches, and the same for floats; also every power of two, where the
// first estimate of the decimal exponent changes.
TEST(FloatForm, AroundPowersOfTenAndTwo) {
    // parse yields the double nearest 10^k. Floats are checked only for k in [-45, 38], the range
    // a float reaches.
    for (int k = -320; k <= 308; ++k) {
        const double power = parse("1e" + std::to_string(k));
        expectNeighbourhoodMatches<double>(power, 3);
        if (k >= -45 && k <= 38) {
            expectNeighbourhoodMatches<float>(static_cast<float>(power), 3);
        }
    }
    for (int k = -1074; k <= 1023; ++k) {
        // This covers every power of two a double holds, subnormals included.
        expectNeighbourhoodMatches<double>(std::ldexp(1.0, k), 1);
    }
}

// Values whose exact expansion ends in a 5 as the seventh significant digit
// (it rounds up), and the values a few ulps away on either side.
TEST(FloatForm, HalvesAtTheSeventhDigit) {
    std::mt19937_64 random(7);
    std::vector<double> halves;
    // With decimal exponent x <= 5 these are the odd multiples of 2^(x-6)
    // between 10^x and 10^(x+1); the largest of them carries into a new digit.
    for (int x = -4; x <= 5; ++x) {
        // low is 10^x scaled by 2^(6-x). For x = 0, low is 64, firstOdd is 65 and lastOdd is (640
        // - 2) | 1 = 639. The values run from 65/64 = 1.015625 to 639/64 = 9.984375.
        const double low = std::ldexp(std::pow(10.0, x), 6 - x);
        const auto firstOdd = static_cast<std::uint64_t>(std::ceil(low)) | 1;
        const auto lastOdd = (static_cast<std::uint64_t>(std::ceil(10 * low)) - 2) | 1;
        std::uniform_int_distribution<std::uint64_t> pick(0, (lastOdd - firstOdd) / 2);
        for (int i = 0; i < 100; ++i) {
            // The first pick is always lastOdd, the value whose rounding carries into a new
            // leading digit. The others are random odd multiples.
            const std::uint64_t odd = i == 0 ? lastOdd : firstOdd + 2 * pick(random);
            halves.push_back(std::ldexp(static_cast<double>(odd), x - 6));
        }
    }
    // Above, (2p + 1) * 5 * 10^(x-6) is exact while (2p + 1) * 5^(x-5) < 2^53.
    std::uniform_int_distribution<std::uint64_t> prefix(100000, 999999);
    for (int x = 6; x <= 18; ++x) {
        for (int i = 0; i < 100; ++i) {
            const std::uint64_t p = i == 0 ? 999999 : prefix(random);
            std::uint64_t odd = 2 * p + 1;
            for (int j = 0; j < x - 5; ++j) {
                odd *= 5;
            }
            if (odd < (std::uint64_t{1} << 53)) {
                // Here odd times 2^(x-6) equals (2p + 1) * 5 * 10^(x-6). For x = 6 and p = 100000
                // that is 1000005: seven digits ending in 5. A value is kept only when it is exact
                // below 2^53.
                halves.push_back(std::ldexp(static_cast<double>(odd), x - 6));
            }
        }
    }
    // The first loop adds 1000 values, so this assertion requires more than 1000 from the second
    // loop.
    ASSERT_GT(halves.size(), 2000u);
    for (const double half : halves) {
        expectNeighbourhoodMatches<double>(half, 3);
        // A float neighbourhood is checked only when the double is exactly a float.
        if (const auto narrow = static_cast<float>(half); narrow == half) {
            expectNeighbourhoodMatches<float>(narrow, 3);
        }
    }
}

// The 17-digit rounding comes first: ...4999999999|9x with x >= 5 carries
// into the seventh digit, which then raises the sixth; with x < 5 it does not.
TEST(FloatForm, RoundsToSeventeenDigitsBeforeSix) {
    const struct {
        const char* literal;
        const char* expansion;  // first 19 significant digits of the double
        const char* text;
    } cases[] = {
        {"9.270365", "9270364999999999966", "9.27037"},
        {"207.1925", "2071924999999999954", "207.193"},
        {"0.003294085", "3294084999999999981", "0.00329409"},
        {"1.398355e-07", "1398354999999999950", "1.39836e-007"},
        {"1.960335", "1960334999999999938", "1.96033"},
        {"27.72975", "2772974999999999923", "27.7297"},
    };
    for (const auto& c : cases) {
        const double value = parse(c.literal);
        SCOPED_TRACE(c.literal);
        char digits[40];
        // Twenty-five digits after the point. Erasing the point leaves the digits in one string,
        // and the first 19 show that the double lies just below the decimal half.
        const auto written = std::to_chars(digits, digits + sizeof(digits), value,
                                           std::chars_format::scientific, 25);
        std::string leading(digits, written.ptr);
        leading.erase(1, 1);
        ASSERT_EQ(leading.substr(0, 19), c.expansion);
        // Example: 9270364999999999|966 rounds at 17 digits to ...3650, and then half up to
        // 9.27037. For 1960334999999999|938 the next digit is below 5, so nothing carries and the
        // result is 1.96033.
        expectForms({{value, c.text}, {-value, (std::string("-") + c.text).c_str()}});
    }
}

std::size_t sampleCount(std::size_t standard) {
    // GRELVIN_FLOAT_SAMPLES overrides the count. Text strtoull cannot read gives 0, which runs no
    // samples.
    if (const char* text = std::getenv("GRELVIN_FLOAT_SAMPLES")) {
        return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
    }
    return standard;
}

TEST(FloatForm, RandomDoubleBitPatterns) {
    std::mt19937_64 random(20240611);
    const std::size_t count = sampleCount(800'000);
    for (std::size_t i = 0; i < count; ++i) {
        // Raw 64-bit patterns, which include NaNs, infinities and subnormals.
        const auto value = std::bit_cast<double>(random());
        ASSERT_TRUE(matchesReference(value));
        // Only every 64th sample also goes through the expansion path.
        if (i % 64 == 0) {
            ASSERT_EQ(expansionForm(value), referenceFloatForm(value)) << describe(value);
        }
    }
}

TEST(FloatForm, RandomFloatBitPatterns) {
    std::mt19937_64 random(99);
    const std::size_t count = sampleCount(800'000);
    for (std::size_t i = 0; i < count; ++i) {
        // The low 32 bits of each draw become a float pattern.
        const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        ASSERT_TRUE(matchesReference(value));
    }
}

// What models hold: floats within +-2000 with up to four decimals, and
// texture coordinates in [0, 1].
TEST(FloatForm, RandomCoordinates) {
    std::mt19937_64 random(5);
    std::uniform_int_distribution<std::int64_t> units(-20'000'000, 20'000'000);
    std::uniform_int_distribution<int> decimals(0, 4);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // A quarter of the count, because each pass checks two values.
    const std::size_t count = sampleCount(800'000) / 4;
    for (std::size_t i = 0; i < count; ++i) {
        const double scale = std::pow(10.0, decimals(random));
        const auto coordinate = static_cast<float>(static_cast<double>(units(random)) / 1e4);
        // units divided by 1e4 lies within ±2000 with four decimals. It is then rounded to 0–4
        // decimals. For example, with 2 decimals, 123.4567 becomes round(12345.67) / 100 = 123.46
        // before narrowing to float.
        ASSERT_TRUE(matchesReference(static_cast<float>(std::round(coordinate * scale) / scale)));
        ASSERT_TRUE(matchesReference(unit(random)));
    }
}

TEST(FloatForm, IgnoresTheGlobalLocale) {
    const std::vector<double> values = {1234567.0, -0.5,   0.000123456, 3.40282347e38,
                                        12345.6,   1e-300, 1.0 / 3.0};
    std::vector<std::string> inC;
    for (const double value : values) {
        // The expected texts are made before any locale change.
        inC.push_back(fastForm(value));
    }
    const std::locale previous = std::locale::global(std::locale::classic());
    bool switched = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                             "ru_RU.UTF-8", "ru_RU.utf8", "de_DE", "fr_FR"}) {
        try {
            // std::locale throws std::runtime_error for a name that is not installed, so that name
            // is skipped.
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            continue;
        }
        // Only a locale with another decimal point makes the check worth it.
        if (std::setlocale(LC_ALL, name) != nullptr &&
            std::string(std::localeconv()->decimal_point) != ".") {
            switched = true;
            break;
        }
    }
    if (!switched) {
        std::locale::global(previous);
        GTEST_SKIP() << "no locale other than C is installed";
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(fastForm(values[i]), inC[i]);
    }
    // Both the C++ global locale and the C locale are set back, so later tests run unaffected.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace grelvin
