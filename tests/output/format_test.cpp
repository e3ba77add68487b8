// put() must write exactly what printf writes for the conversions the
// listing uses; the C library is the reference.
#include "support.h"

#include "output/format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// printf's own argument types for put()'s.
int printf_arg(std::int16_t v) {
    // An int16_t passed through "..." is promoted to int, which is what "%d" reads. The overloads
    // are picked by exact type, so a plain int argument would be ambiguous and fail to compile.
    return v;
}
unsigned printf_arg(std::uint8_t v) {
    return v;
}
unsigned printf_arg(std::uint32_t v) {
    return v;
}
// "%lu" and "%lX" read an unsigned long, so a 64-bit value needs its own overload beside the
// 32-bit one.
unsigned long printf_arg(std::uint64_t v) {
    return v;
}
const char* printf_arg(const char* v) {
    return v;
}

// put<F>(args...) against snprintf(F, args...).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <bsq::Format F, typename... Args> void expect_as_printf(Args... args) {
    // snprintf cuts its text at 511 characters, so formats and arguments given here must stay
    // below that; longer output needs an expected string built by hand.
    char expected[512];
    std::snprintf(expected, sizeof expected, F.text, printf_arg(args)...);
    EXPECT_EQ(test::capture([&](bsq::Output& out) { bsq::put<F>(out, args...); }), expected)
        << F.text;
}
#pragma GCC diagnostic pop

TEST(Format, SignedConversionsOverTheWholeRange) {
    // The counter is an int because an int16_t could never exceed 32767 and end the loop.
    for (int v = -32768; v <= 32767; ++v) {
        const auto n = static_cast<std::int16_t>(v);
        expect_as_printf<"%d">(n);
        expect_as_printf<"V%03d.">(n);
        expect_as_printf<"[%5d][%-4d]">(n, n);
        // One wrong value ends the test; otherwise a single fault could be reported for tens of
        // thousands of values.
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

TEST(Format, HexConversions) {
    for (std::uint64_t v :
         {0x0UL, 0x904UL, 0xFFFFUL, 0x10000UL, 0x1008F4UL, 0xFFFFFFFCUL, 0xFFFFFFFFUL,
          0x100000000UL, 0x100000004UL, 0xFFFFFFFFFUL, 0x123456789ABCDEFUL, 0xFFFFFFFFFFFFFFFFUL}) {
        expect_as_printf<"%04lX: ">(v);
        // A width is only a minimum: the largest value has 20 decimal digits and must come out
        // whole from "%12lu".
        expect_as_printf<"%lX|%lu|%12lu|%-12lX|">(v, v, v, v);
    }
    for (unsigned v = 0; v < 256; ++v) {
        const auto b = static_cast<std::uint8_t>(v);
        expect_as_printf<"unknown event: %02X %02X %02X %02X\n">(b, b, b, b);
    }
}

TEST(Format, UnsignedConversionsAtEveryNumberOfDigits) {
    for (unsigned v = 0; v < 1100; ++v) {
        expect_as_printf<"%u">(static_cast<std::uint32_t>(v));
    }
    // After 1000000000 the product wraps in 32 bits to 1410065408, which is above the limit, so
    // the loop still ends.
    for (std::uint32_t power = 10; power <= 1000000000U; power *= 10) {
        // Both sides of each change in length, such as 999, 1000 and 1001.
        for (const std::uint32_t v : {power - 1, power, power + 1}) {
            expect_as_printf<"%u|%X">(v, v);
        }
    }
    expect_as_printf<"%u|%X">(0xFFFFFFFFU, 0xFFFFFFFFU);
    // Past 32 bits, at every number of digits of "%lu".
    for (std::uint64_t power = 10000000000UL; power <= 10000000000000000000UL; power *= 10) {
        for (const std::uint64_t v : {power - 1, power, power + 1}) {
            expect_as_printf<"%lu|%lX">(v, v);
        }
        // 10^19 fits in 64 bits but 10^20 wraps to 7766279631452241920, which would pass the
        // loop's condition again.
        if (power > 0xFFFFFFFFFFFFFFFFUL / 10) {
            break;
        }
    }
    // Below a million, every count of thousands, each with other last digits.
    for (std::uint32_t v = 1000; v < 1000000; v += 1001) {
        // The step of 1001 moves both halves by one: 1000, 2001, 3002, up to 999998.
        expect_as_printf<"%u,">(v);
    }
}

TEST(Format, OffsetDigitsCountedUpAreTheOffsetsDigits) {
    // From below, across and far past every place where a carry runs
    // through the digits or their number grows.
    // Past 4 GiB they go on with as many digits as they need.
    for (const std::uint64_t start : {0x0UL, 0xF0UL, 0x8FCUL, 0xFFF0UL, 0xFFFF00UL, 0xFFFFFF00UL,
                                      0xFFFFFFFF00UL, 0xFFFFFFFFFFFFFF00UL}) {
        bsq::HexDigits digits = bsq::hex_digits(start);
        // The second condition ends the last start, where the offset wraps to 0 after 64 steps
        // while the difference is still only 0x100.
        for (std::uint64_t offset = start; offset - start < 0x400U && offset >= start;
             offset += 4) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%04lX: ", offset);
            // The digits are carried from step to step, so one mismatch would spoil those after
            // it; the assertion stops at the first.
            ASSERT_EQ(test::capture([&](bsq::Output& out) { bsq::put<"%04lX: ">(out, digits); }),
                      expected);
            // Must advance by the same 4 as the offset. From 0xFFF0 the fourth step gives 10000, a
            // fifth digit.
            bsq::hex_digits_add(digits, 4);
        }
    }
}

TEST(Format, TextConversions) {
    for (const char* text :
         {"", "C", "C4", "C#4", "C#-1", "TIE", "6.31", "Chord???", "SwingTen10x"}) {
        expect_as_printf<"%s">(text);
        expect_as_printf<"  %5s %-3s|">(text, text);
        // "SwingTen10x" has eleven characters: "%10.10s" drops the x, "%-10s" keeps it, and "%.2s"
        // leaves "Sw".
        expect_as_printf<"%10.10s|%-10s|%.2s">(text, text, text);
    }
    // A name of ten characters without a terminator is cut at the precision.
    const char ten[10] = {'S', 'w', 'i', 'n', 'g', 'T', 'e', 'n', '1', '0'};
    EXPECT_EQ(test::capture([&](bsq::Output& out) {
                  bsq::put<"\nBSEQ%d %10.10s\n">(out, std::int16_t{1}, ten);
              }),
              "\nBSEQ1 SwingTen10\n");
}

TEST(Format, LiteralsAndPercent) {
    // "%%" takes no argument, so the text is "100% of C4 at 5%".
    expect_as_printf<"100%% of %s at %d%%">("C4", std::int16_t{5});
    expect_as_printf<"plain line without conversions, longer than one copied block\n">();
    expect_as_printf<
        "      KBD  CTRL CHORD                         ET1  ET2  ET3  ET4  ET5  ET6  ET7  ET8  TEMPO\n">();
}

TEST(Format, LongTextsAndManyLinesPassThroughTheBufferWhole) {
    const std::string long_text(200000, 'x');
    // Compared with a built string, since the text is far longer than the buffer of
    // expect_as_printf.
    EXPECT_EQ(test::capture([&](bsq::Output& out) { bsq::put<"<%s>">(out, long_text.c_str()); }),
              "<" + long_text + ">");
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        expected += "   1.00 C4   V072  0.48\n";
    }
    // All 20000 lines of 24 characters go through one Output, so a piece lost or repeated between
    // calls would show.
    EXPECT_EQ(test::capture([](bsq::Output& out) {
                  for (int i = 0; i < 20000; ++i) {
                      bsq::put<"  %5s %-3s  V%03d  %s\n">(out, "1.00", "C4", std::int16_t{72},
                                                          "0.48");
                  }
              }),
              expected);
}

} // namespace
