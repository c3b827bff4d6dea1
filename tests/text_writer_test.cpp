// The text output stream, the integer forms and the frame of the text file.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "conversion/convert_model.h"
#include "support/conversion_checks.h"
#include "support/model_file_builder.h"
#include "writer/line_buffer.h"
#include "writer/number_forms.h"
#include "writer/text_model_writer.h"
#include "writer/text_output.h"

namespace grelvin {
namespace {

using testing::Bytes;
using testing::convertToText;
using testing::modelFile;

// Negative values print in hex as 32-bit two's complement, for example -1 as ffffffff. hexSpaced4
// pads to four places with spaces and hexZero2 pads to two with zeros; longer values are not cut.
TEST(NumberForms, IntegerConversions) {
    struct Case {
        std::int64_t value;
        const char* decimal;
        const char* hexSpaced4;
        const char* hexZero2;
    };
    const Case cases[] = {
        {0, "0", "   0", "00"},
        {1, "1", "   1", "01"},
        {10, "10", "   a", "0a"},
        {255, "255", "  ff", "ff"},
        {256, "256", " 100", "100"},
        {65536, "65536", "10000", "10000"},
        {-1, "-1", "ffffffff", "ffffffff"},
        {2147483647, "2147483647", "7fffffff", "7fffffff"},
        {-2147483648LL, "-2147483648", "80000000", "80000000"},
    };
    for (const Case& c : cases) {
        char text[16];
        const auto value = static_cast<std::int32_t>(c.value);
        EXPECT_EQ(std::string(text, formatDecimal(value, text)), c.decimal);
        EXPECT_EQ(std::string(text, formatHexSpaced4(static_cast<std::uint32_t>(value), text)),
                  c.hexSpaced4);
        EXPECT_EQ(std::string(text, formatHexZero2(static_cast<std::uint32_t>(value), text)),
                  c.hexZero2);
    }
}

// Each line feed gains a carriage return even when one already precedes it, so "b\r\n" becomes
// "b\r\r\n". 0x1A and 0xFF pass unchanged, and an empty write adds nothing.
TEST(TextOutput, TurnsEveryLineFeedIntoCrLfAndNothingElse) {
    std::string sink;
    auto output = std::make_unique<TextOutput>(stringSink(sink));
    writeText(*output, "a\nb\r\n\x1A\n\n");
    writeText(*output, "");
    writeText(*output, "\xFF");
    ASSERT_TRUE(flushTextOutput(*output));
    EXPECT_EQ(sink, "a\r\nb\r\r\n\x1A\r\n\r\n\xFF");
}

TEST(TextOutput, KeepsEveryByteAcrossBufferBoundaries) {
    // Lines that straddle the 64 KiB buffer, and one write larger than it.
    std::string sink;
    auto output = std::make_unique<TextOutput>(stringSink(sink));
    std::string expected;
    // 20000 lines of 6 output bytes make 120000 bytes, crossing the 64 KiB buffer. The 200000-byte
    // write is larger than the buffer.
    for (int i = 0; i < 20000; ++i) {
        writeText(*output, "line\n");
        expected += "line\r\n";
    }
    const std::string big(200000, 'x');
    writeText(*output, big);
    expected += big;
    writeText(*output, "\n");
    expected += "\r\n";
    ASSERT_TRUE(flushTextOutput(*output));
    EXPECT_EQ(sink, expected);
}

TEST(TextOutput, AFailedSinkIsRememberedAndLaterBytesAreDropped) {
    int calls = 0;
    OutputSink failing{&calls, [](void* context, const char*, std::size_t) {
                           ++*static_cast<int*>(context);
                           return false;
                       }};
    auto output = std::make_unique<TextOutput>(failing);
    // Three buffers' worth forces a write to the sink before the flush. A call count of 1 shows
    // that nothing is written after the first failure.
    const std::string big(3 * TextOutput::kBufferSize, 'x');
    writeText(*output, big);
    writeText(*output, "more\n");
    EXPECT_FALSE(flushTextOutput(*output));
    EXPECT_TRUE(output->failed);
    EXPECT_EQ(calls, 1);

    // The same refusing sink, seen through a whole conversion, gives writeFailed.
    EXPECT_EQ(convertModel(modelFile("a", "b", "c").data, "x", failing),
              ConversionStatus::writeFailed);
}

// The line buffer's capacity is checked when a line is compiled: a put whose
// bytes, scratch included, could pass the capacity after what the line may
// already hold is not accepted. The float's room reaching the capacity
// exactly is accepted, and writes what it should; one byte more is not.
template <std::size_t Used>
concept FloatFitsAfter = requires(Line<Used> line) {
    // True only if putFloat compiles on a Line of this used size, so capacity overruns are
    // rejected at compile time.
    line.putFloat(0.5);
};
template <std::size_t Used>
concept LineEndFitsAfter = requires(Line<Used> line) {
    line.put("\r\n");
};
// The float's room ending exactly at the capacity compiles; one byte more does not. The two-byte
// line end fits after capacity minus two, but not after capacity minus one.
static_assert(FloatFitsAfter<kLineCapacity - kFloatTextCapacity>);
static_assert(!FloatFitsAfter<kLineCapacity - kFloatTextCapacity + 1>);
static_assert(LineEndFitsAfter<kLineCapacity - 2>);
static_assert(!LineEndFitsAfter<kLineCapacity - 1>);

TEST(LineBuffer, APutThatReachesTheCapacityExactlyWritesItsLine) {
    std::string sink;
    auto output = std::make_unique<TextOutput>(stringSink(sink));
    LineBuffer buffer(*output);
    constexpr std::size_t kFilled = kLineCapacity - kFloatTextCapacity;
    // The bytes are filled directly, then a Line<kFilled> over the same text marks them as used.
    const Line<0> begun = buffer.beginLine();
    std::memset(begun.text, 'x', kFilled);
    // 0.5 uses 3 bytes of its room, and the line ends with a carriage return and line feed.
    buffer.endLine(Line<kFilled>{begun.text, kFilled}.putFloat(0.5));
    flushTextOutput(*output);
    EXPECT_EQ(sink, std::string(kFilled, 'x') + "0.5\r\n");
}

TEST(TextModel, AnEmptyStoreGivesTheTwentyFourLines) {
    // Empty strings still give their lines, so the unknown string's line ends with a space, and
    // empty sections keep their braces.
    EXPECT_EQ(convertToText(modelFile("box", "", "me"), "box.bin"),
              "BEGIN \"box\"\r\n"
              "\r\n"
              "COMMENT{\r\n"
              "//  Converted by Grelvin from: box.bin\r\n"
              "//  Object: box\r\n"
              "//  Unknown string: \r\n"
              "//  Author: me\r\n"
              "}\r\n"
              "\r\n"
              "MATERIALS{\r\n"
              "}\r\n"
              "\r\n"
              "\r\n"
              "\r\n"
              "POINTS{\r\n"
              "}\r\n"
              "\r\n"
              "PARTS{\r\n"
              "}\r\n"
              "\r\n"
              "PART_MAPPINGS{\r\n"
              "}\r\n"
              "\r\n"
              "END\r\n");
}

TEST(TextModel, HeaderStringsAreWrittenAsStoredWithLineFeedsTranslated) {
    // Quotes are not escaped and backslashes are kept. Only line feeds are translated, so a stored
    // "\r\n" comes out as "\r\r\n" and the bytes 0xE9 0x80 pass as they are.
    const std::string text = convertToText(modelFile("say \"hi\"", "two\nlines\r\n", "\xE9\x80"),
                                           std::string_view("dir\\in\n.bin"));
    EXPECT_EQ(text.substr(0, text.find("MATERIALS")),
              "BEGIN \"say \"hi\"\"\r\n"
              "\r\n"
              "COMMENT{\r\n"
              "//  Converted by Grelvin from: dir\\in\r\n.bin\r\n"
              "//  Object: say \"hi\"\r\n"
              "//  Unknown string: two\r\nlines\r\r\n\r\n"
              "//  Author: \xE9\x80\r\n"
              "}\r\n"
              "\r\n");
}

TEST(TextModel, StringsEndAtTheirFirstZeroByte) {
    // Nine bytes with a zero at index 2, so only "in" is written.
    const std::string path("in\0hidden", 9);
    const std::string text = convertToText(modelFile("box", "", ""), path);
    EXPECT_NE(text.find("from: in\r\n"), std::string::npos);
    EXPECT_EQ(text.find("hidden"), std::string::npos);
}

}  // namespace
}  // namespace grelvin
