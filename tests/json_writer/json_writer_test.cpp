// The JSON writer: the separators and brackets of each layout at zero, one
// and two items, scopes in scopes, keys, values and escaping.
#include "support.h"

#include "json_writer/json_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using bsq::JsonArray;
using bsq::JsonLayout;
using bsq::JsonObject;

// Builds the text of an array holding the numbers 0 to count - 1 in layout L. No call closes the
// array: its closing bracket is written when `array` leaves scope at the end of the lambda, so the
// captured text is complete even when count is 0.
template <JsonLayout L> std::string array_of(int count) {
    return test::capture([count](bsq::Output& out) {
        JsonArray<L> array(out);
        for (int i = 0; i < count; ++i) {
            array.number(static_cast<std::int16_t>(i));
        }
    });
}

TEST(JsonWriter, EachLayoutsBracketsAndSeparators) {
    // `made` and `expected` run in step: index i holds the text for i items.
    struct Case {
        std::string made[3]; // of no item, one and two
        std::string expected[3];
    };
    // The layouts differ in where a line break goes: rows after each comma, rows_below also after
    // the opening, lines also before the closing. Block equals lines except when empty, where it
    // gives "[\n]" and not "[]".
    const Case cases[] = {
        {{array_of<bsq::json_inline>(0), array_of<bsq::json_inline>(1),
          array_of<bsq::json_inline>(2)},
         {"[]", "[0]", "[0, 1]"}},
        {{array_of<bsq::json_compact>(0), array_of<bsq::json_compact>(1),
          array_of<bsq::json_compact>(2)},
         {"[]", "[0]", "[0,1]"}},
        {{array_of<bsq::json_rows>(0), array_of<bsq::json_rows>(1), array_of<bsq::json_rows>(2)},
         {"[]", "[0]", "[0,\n1]"}},
        {{array_of<bsq::json_rows_below>(0), array_of<bsq::json_rows_below>(1),
          array_of<bsq::json_rows_below>(2)},
         {"[]", "[\n0]", "[\n0,\n1]"}},
        {{array_of<bsq::json_lines>(0), array_of<bsq::json_lines>(1), array_of<bsq::json_lines>(2)},
         {"[]", "[\n0\n]", "[\n0,\n1\n]"}},
        {{array_of<bsq::json_block>(0), array_of<bsq::json_block>(1), array_of<bsq::json_block>(2)},
         {"[\n]", "[\n0\n]", "[\n0,\n1\n]"}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.made[i], c.expected[i]);
        }
    }
}

TEST(JsonWriter, ScopesInScopesOpenWithTheirFirstItem) {
    // An element scope's opening goes out with its first item, after what
    // its array writes before it, the array's own opening included.
    const std::string made = test::capture([](bsq::Output& out) {
        JsonArray<bsq::json_lines> outer(out);
        {
            // The braces around `first` end it here, so its "]" is out before `outer` writes the
            // separator for the next element.
            JsonArray<bsq::json_inline> first = outer.array<bsq::json_inline>();
            first.number(std::uint8_t{1});
            first.number(std::uint8_t{2});
        }
        (void)outer.array<bsq::json_block>(); // empty
        // Declared after `outer`, so destroyed before it: the object's "}" comes ahead of the
        // outer "\n]".
        JsonObject<bsq::json_compact> last = outer.object<bsq::json_compact>();
        last.number<"a">(std::uint32_t{3});
        (void)last.object<"b", bsq::json_inline>(); // empty
    });
    EXPECT_EQ(made, "[\n[1, 2],\n[\n],\n{\"a\":3,\"b\":{}}\n]");
    // An empty scope still counts as an item of its array, hence the ", " between two objects that
    // never held a member.
    EXPECT_EQ(test::capture([](bsq::Output& out) {
                  JsonArray<bsq::json_inline> outer(out);
                  (void)outer.object<bsq::json_inline>();
                  (void)outer.object<bsq::json_inline>();
              }),
              "[{}, {}]");
}

// Arrays in arrays to `depth`, the innermost holding a 1.
template <JsonLayout L> void nest(JsonArray<L>& array, int depth) {
    if (depth == 0) {
        array.number(std::uint8_t{1});
        return;
    }
    // `template` is needed because the type of `array` depends on L; without it the "<" would be
    // read as less-than. `inner` lives until the recursion returns, so the brackets close from the
    // innermost outwards.
    JsonArray<L> inner = array.template array<L>();
    nest(inner, depth - 1);
}

TEST(JsonWriter, OpeningsOfDeepScopesStayWhole) {
    // Each level's opening waits for the first item; deep enough, they no
    // longer fit one text and go out as they are.
    for (int depth = 0; depth <= 12; ++depth) {
        std::string expected;
        // One bracket more than depth, since `outer` is itself an array: depth 0 gives "[\n1\n]",
        // depth 12 gives thirteen levels.
        for (int i = 0; i <= depth; ++i) {
            expected += "[\n";
        }
        expected += "1";
        for (int i = 0; i <= depth; ++i) {
            expected += "\n]";
        }
        EXPECT_EQ(test::capture([depth](bsq::Output& out) {
                      JsonArray<bsq::json_lines> outer(out);
                      nest(outer, depth);
                  }),
                  expected)
            << depth;
    }
}

TEST(JsonWriter, MembersOfEachKindAndLineBreaks) {
    const std::string made = test::capture([](bsq::Output& out) {
        JsonObject<bsq::json_inline> object(out);
        object.number<"a">(std::int16_t{-32768});
        // The smallest value is written as a subtraction because 2147483648 does not fit a 32-bit
        // int before its sign is applied.
        object.number<"b">(std::int32_t{-2147483647 - 1});
        object.number<"c">(std::int32_t{2147483647});
        object.number<"d">(std::uint64_t{18446744073709551615U});
        // Of the two values tried, -1 becomes null and 0 stays a number.
        object.number_or_null<"e">(std::int16_t{-1});
        object.number_or_null<"f">(std::int16_t{0});
        // The line break takes the place of the space that the inline layout puts after a comma.
        object.line();
        object.boolean<"g">(true);
        object.boolean<"h">(false);
        object.null<"i">();
        object.word<"j">("W");
        object.line();
        object.line(); // twice is once
        // Keys and formats alternate, and the arguments fill the formats in order. The quotes
        // around a string belong to its format.
        object.members<"k", "%u", "l", "\"%s\"">(std::uint8_t{7}, "x");
        // The count is passed along because the first byte is zero, which would end a C string at
        // once.
        object.bytes<"m">(reinterpret_cast<const std::uint8_t*>("\x00\xFF"), 2);
    });
    EXPECT_EQ(made, "{\"a\": -32768, \"b\": -2147483648, \"c\": 2147483647, "
                    "\"d\": 18446744073709551615, \"e\": null, \"f\": 0,\n\"g\": true, "
                    "\"h\": false, \"i\": null, \"j\": \"W\",\n\"k\": 7, \"l\": \"x\", "
                    "\"m\": [0, 255]}");
}

TEST(JsonWriter, FormatsMadeOfMembers) {
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // template's commas.
    EXPECT_STREQ((bsq::json_object_of<bsq::json_compact, "bar", "%u", "tick", "%u">.text),
                 "{\"bar\":%u,\"tick\":%u}");
    EXPECT_STREQ((bsq::json_array_of<bsq::json_inline, "%u", "%d">.text), "[%u, %d]");
    EXPECT_STREQ((bsq::json_members_of<bsq::json_inline, "a", "%u">.text), "\"a\": %u");
}

TEST(JsonWriter, StringsEscapedAsLatin1OrKeptAsUtf8) {
    // C3 A9 is a valid UTF-8 pair, while FF can occur nowhere in UTF-8.
    const char bytes[] = "a\"\\\x01\x7F\xC3\xA9\xFF";
    const std::size_t count = sizeof bytes - 1;
    EXPECT_EQ(test::capture([&](bsq::Output& out) {
                  JsonArray<bsq::json_inline> array(out);
                  array.string(bytes, count, false);
                  array.string(bytes, count, true);
              }),
              "[\"a\\\"\\\\\\u0001\x7F\\u00C3\\u00A9\\u00FF\", "
              "\"a\\\"\\\\\\u0001\x7F\xC3\xA9\\u00FF\"]");
}

TEST(JsonWriter, PlainTextIsExactlyWhatNeedsNoEscape) {
    // Every byte at every place of texts of 1 to 16 bytes, the others plain;
    // the bytes past the end (a '"' here) are not looked at.
    for (unsigned b = 0; b < 256; ++b) {
        // 0x7F counts as plain, as JSON demands escapes only below 0x20 and for the quote and
        // backslash; bytes from 0x80 on do not.
        const bool plain = b >= 0x20 && b < 0x80 && b != '"' && b != '\\';
        for (std::size_t length = 1; length <= 16; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                char text[24];
                // The order matters: quotes fill the buffer, then 'a' covers the text, then the
                // byte under test goes in. Length 3, place 1 and byte 'b' give "aba" followed by
                // 21 quotes.
                std::memset(text, '"', sizeof text);
                std::memset(text, 'a', length);
                text[at] = static_cast<char>(b);
                ASSERT_EQ(bsq::is_plain_json(text, text + length), plain)
                    << "byte " << b << " at " << at << " of " << length;
            }
        }
    }
    // Each plain byte next to each plain byte, both ways round (a borrow
    // between bytes must not be taken for an escape).
    for (unsigned a = 0x20; a < 0x80; ++a) {
        for (unsigned b = 0x20; b < 0x80; ++b) {
            // The text a, b, a holds both orders of the pair in three bytes. The zeros that fill
            // the rest lie past the end given and must not count.
            const char text[16] = {static_cast<char>(a), static_cast<char>(b),
                                   static_cast<char>(a)};
            const bool plain = a != '"' && a != '\\' && b != '"' && b != '\\';
            ASSERT_EQ(bsq::is_plain_json(text, text + 3), plain) << a << " " << b;
        }
    }
}

TEST(JsonWriter, WrittenLinesLoseTheirLineEndAndAreEscapedWhenTheyMustBe) {
    struct Case {
        const char* line;
        const char* expected;
    };
    const Case cases[] = {
        {"NOTE C4\n", "\"NOTE C4\""},        {"NOTE C4", "\"NOTE C4\""},         {"\n", "\"\""},
        {"a\"b\x01\n", "\"a\\\"b\\u0001\""}, {"\xE9\n\n", "\"\\u00E9\\u000A\""},
    };
    for (const Case& c : cases) {
        // Starts at 0, so that the 5 checked below can only have come back from the callback.
        int result = 0;
        const std::string made = test::capture([&](bsq::Output& out) {
            JsonObject<bsq::json_compact> object(out);
            object.number<"n">(std::uint8_t{1});
            // The callback writes the text of "t", yet "m" with its value 2 comes before it in the
            // document, "t" being the last member.
            result = object.written_last<"t", "m", "%u">(
                [&c](bsq::Output& o) {
                    bsq::put<"%s">(o, c.line);
                    return 5;
                },
                std::uint8_t{2});
        });
        EXPECT_EQ(made, std::string("{\"n\":1,\"m\":2,\"t\":") + c.expected + "}") << c.line;
        EXPECT_EQ(result, 5);
    }
}

} // namespace
