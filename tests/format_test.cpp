// put() must write exactly what printf writes for the conversions the
// listing uses; the C library is the reference.
#include "support.h"

#include "driver/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The result is cut at 255 characters, so this can serve as the reference only for short text. The
// arguments must have the types printf itself expects, which is why callers pass an int here and
// the narrower type to put_text.
template <typename... Args> std::string printf_text(const char* format, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

template <typename... Args> std::string put_text(const char* format, Args... args) {
    return test::capture([&] { bsq::put(format, args...); });
}

TEST(Format, SignedConversionsMatchPrintfOverTheWholeRange) {
    // Steps of 7 from -32768 pass through -1 and 6 and end at 32766, so 0 and 32767 are missed;
    // the list below adds them. The counter is an int, so it can step past 32767 and end the loop.
    for (int v = -32768; v <= 32767; v += 7) {
        const auto n = static_cast<std::int16_t>(v);
        for (const char* format : {"%d", "%03d", "V%03d.", "[%5d]", "[%-4d]"}) {
            ASSERT_EQ(put_text(format, n), printf_text(format, v)) << format << " " << v;
        }
    }
    // These are the values where the sign or the number of digits changes. The width counts the
    // minus sign, so -1 gives "-01".
    for (int v : {-32768, -100, -10, -1, 0, 1, 9, 10, 99, 100, 999, 1000, 32767}) {
        const auto n = static_cast<std::int16_t>(v);
        EXPECT_EQ(put_text("%03d", n), printf_text("%03d", v)) << v;
    }
}

TEST(Format, HexConversionsMatchPrintf) {
    // Four digits is a minimum, not a limit: 0x904 gains a leading zero, while 0x10000 keeps all
    // five digits.
    for (unsigned long v : {0UL, 0x904UL, 0xFFFFUL, 0x10000UL, 0x1008F4UL, 0xFFFFFFFFUL}) {
        EXPECT_EQ(put_text("%04lX: ", static_cast<std::uint32_t>(v)), printf_text("%04lX: ", v));
    }
    for (unsigned v = 0; v < 256; ++v) {
        EXPECT_EQ(put_text("%02X", static_cast<std::uint8_t>(v)), printf_text("%02X", v));
    }
}

TEST(Format, TextConversionsMatchPrintf) {
    const char ten[10] = {'S', 'w', 'i', 'n', 'g', 'T', 'e', 'n', '1', '0'}; // no terminator
    char terminated[11] = {};
    std::copy(ten, ten + 10, terminated);
    // The precision must stop put() after the tenth byte, since `ten` has no zero byte to end it.
    EXPECT_EQ(put_text("%10.10s|", ten), printf_text("%10.10s|", terminated));
    for (const char* text : {"", "C", "C4", "C#4", "C#-1", "TIE", "6.31", "Chord???"}) {
        for (const char* format : {"%s", "%5s", "%-3s", "%10.10s", "%-10s|", "%.2s"}) {
            EXPECT_EQ(put_text(format, text), printf_text(format, text)) << format << text;
        }
    }
}

TEST(Format, LiteralsPercentAndSeveralArguments) {
    EXPECT_EQ(put_text("100%% of %s at %d%%", "C4", std::int16_t{5}), "100% of C4 at 5%");
    EXPECT_EQ(put_text("plain line\n"), "plain line\n");
    // The third space before 1.00 is padding from "%5s", and "%-3s" adds one after C4.
    EXPECT_EQ(put_text("  %5s %-3s  V%03d", "1.00", "C4", std::int16_t{72}), "   1.00 C4   V072");
}

TEST(Format, LongTextPassesThroughTheBufferWhole) {
    const std::string long_text(200000, 'x');
    // The expected text is built directly because printf_text would cut it. The brackets show that
    // the literals on both sides of the long argument keep their place.
    EXPECT_EQ(put_text("<%s>", long_text.c_str()), "<" + long_text + ">");
}

} // namespace
