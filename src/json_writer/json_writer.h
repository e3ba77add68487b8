// The JSON writer (RFC 8259, UTF-8) that the documents are written with:
// objects and arrays as scopes that place their own separators and spacing,
// strings and their escaping, and numbers. What goes into a document is the
// document's own business (document/document.h, diff/json_diff.h, the
// page's entry).
//
//   JsonObject<json_rows> doc(out);
//   doc.number<"size">(std::uint32_t{4});        // {"size": 4
//   {
//       JsonArray<json_inline> header = doc.array<"header", json_inline>();
//       header.number(std::uint8_t{1});          // ,\n"header": [1
//       header.number(std::uint8_t{2});          // , 2
//   }                                            // ]
//   doc.close();                                 // }
//
// A scope writes its opening bracket with its first item, and the
// separator before each item with the item, in one put() (output/format.h):
// a key, its value and what comes before it are joined into one format at
// compile time, so that a member costs what a written-out format would. A
// scope closes when it ends (or at close()). Nothing is allocated.
#pragma once

#include "output/format.h"
#include "output/output.h"
#include "output/text.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace bsq {

// ---- strings ---------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at the start of `s` (of `n`
// bytes, at least 1), or 0 when it starts with no such sequence.
std::size_t utf8_sequence(const unsigned char* s, std::size_t n);

// True when the text [at, end) needs no escape inside a JSON string: no byte
// below 0x20 or from 0x80 on, no '"' and no '\\'. Looks at sixteen bytes at
// a time, so up to 15 bytes past `end` must be readable (they are not looked
// at).
bool is_plain_json(const char* at, const char* end);

// Writes `count` bytes as the inside of a JSON string: '"' and '\' escaped,
// and each byte below 0x20 or from 0x80 on as \u00XX, the byte read as
// Latin-1. With `keep_utf8`, well-formed UTF-8 sequences are kept as they
// are and only the other bytes are escaped so.
void put_json_chars(Output& out, const char* bytes, std::size_t count, bool keep_utf8);

// The text from `start` to the output's position (at most capture_size
// characters), escaped in its place.
void put_json_again(Output& out, char* start);

// The inside of a JSON string of the line that `write(out)` writes, less the
// line end it may close with; yields what `write` yields. The line, of at
// most capture_size - 16 characters, goes straight into the output, with
// room made so that no part of it is handed on before it is checked: the
// listing's texts are printable ASCII without '"' and '\\', and should a
// character want an escape after all, the line is written again, escaped.
template <typename Write>
[[gnu::always_inline]] inline auto put_json_written(Output& out, Write&& write) {
    OutputCursor c = output_cursor(out);
    make_room(out, c, capture_size);
    output_advance(out, c);
    char* const start = c.at;
    const auto result = write(out);
    char* end = out.at;
    if (end > start && end[-1] == '\n') {
        --end;
    }
    out.at = end;
    if (!is_plain_json(start, end)) {
        put_json_again(out, start);
    }
    return result;
}

// ---- layouts ---------------------------------------------------------------

// How a scope spaces its items: after its opening bracket, between two
// items, before its closing bracket, what stands between the brackets of an
// empty one, and after a key's colon.
struct JsonLayout {
    char open[4];
    char between[4];
    char close[4];
    char empty[4];
    char colon[4];
};

// [1, 2, 3] and {"a": 1, "b": 2}
inline constexpr JsonLayout json_inline{"", ", ", "", "", ": "};
// [1,2,3] and {"a":1,"b":2}
inline constexpr JsonLayout json_compact{"", ",", "", "", ":"};
// An item a line, the first on the opening bracket's line, the closing
// bracket on the last one's.
inline constexpr JsonLayout json_rows{"", ",\n", "", "", ": "};
// The same, the first item on the line after the opening bracket.
inline constexpr JsonLayout json_rows_below{"\n", ",\n", "", "", ": "};
// An item a line, between the brackets' lines; [] when empty.
inline constexpr JsonLayout json_lines{"\n", ",\n", "\n", "", ": "};
// The same; [\n] when empty.
inline constexpr JsonLayout json_block{"\n", ",\n", "\n", "\n", ": "};

// ---- formats of members ----------------------------------------------------

// The most characters of a format that json_members_of() makes.
constexpr std::size_t json_format_most = 240;

// A format being made at compile time.
struct JsonFormatText {
    char text[json_format_most] = {};
    std::size_t length = 0;
    consteval void add(const char* piece) {
        while (*piece != '\0') {
            text[length++] = *piece++;
        }
    }
};

// Adds a member: `key` and `value`, a format that prints the value, after
// the layout's separator unless it is the first.
consteval void add_json_member(JsonFormatText& t, const JsonLayout& layout, bool first,
                               const char* key, const char* value) {
    if (!first) {
        t.add(layout.between);
    }
    t.add("\"");
    t.add(key);
    t.add("\"");
    t.add(layout.colon);
    t.add(value);
}

// The members of keys and the formats of their values, in pairs: "a", "%u",
// "b", "\"%s\"" makes "a": %u, "b": "%s" in the layout's spacing.
template <JsonLayout L, Format... Pairs> consteval Format<json_format_most> json_members_text() {
    static_assert(sizeof...(Pairs) % 2 == 0, "keys and values in pairs");
    const char* pieces[] = {Pairs.text...};
    JsonFormatText t;
    for (std::size_t i = 0; i < sizeof...(Pairs); i += 2) {
        add_json_member(t, L, i == 0, pieces[i], pieces[i + 1]);
    }
    Format<json_format_most> f;
    for (std::size_t i = 0; i < t.length; ++i) {
        f.text[i] = t.text[i];
    }
    return f;
}
template <JsonLayout L, Format... Pairs>
inline constexpr auto json_members_of = joined_of<json_members_text<L, Pairs...>()>;

// An object of members given so, as a format: {"bar":%u,"tick":%u}.
template <JsonLayout L, Format... Pairs>
inline constexpr auto json_object_of =
    joined_of<"{", Format<4>{L.open}, json_members_of<L, Pairs...>, Format<4>{L.close}, "}">;

// An array of the values of formats given so, as a format: [%u,%u].
template <JsonLayout L, Format... Values> consteval Format<json_format_most> json_array_text() {
    const char* values[] = {Values.text...};
    JsonFormatText t;
    t.add("[");
    t.add(L.open);
    for (std::size_t i = 0; i < sizeof...(Values); ++i) {
        t.add(i == 0 ? "" : L.between);
        t.add(values[i]);
    }
    t.add(L.close);
    t.add("]");
    Format<json_format_most> f;
    for (std::size_t i = 0; i < t.length; ++i) {
        f.text[i] = t.text[i];
    }
    return f;
}
template <JsonLayout L, Format... Values>
inline constexpr auto json_array_of = joined_of<json_array_text<L, Values...>()>;

// The conversion that prints a number of type T (output/format.h).
template <typename T> consteval auto json_number_format() {
    if constexpr (std::is_same_v<T, std::int16_t>) {
        return Format{"%d"};
    } else if constexpr (std::is_same_v<T, std::uint64_t>) {
        return Format{"%lu"};
    } else {
        static_assert(std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint32_t>,
                      "a number of a type that put() prints");
        return Format{"%u"};
    }
}

// ---- scopes ----------------------------------------------------------------

// What a scope writes before its next item.
enum class JsonNext : std::uint8_t {
    opening, // its opening bracket, and what goes before it
    between, // the layout's separator
    line,    // a separator that starts a line, whatever the layout's
    closed,  // nothing more: it is closed
};

template <JsonLayout L> class JsonObject;
template <JsonLayout L> class JsonArray;

// What an object and an array share: the output, what the scope writes
// before its next item, and its opening, which goes out with the first item
// (or with the closing bracket of an empty scope).
template <JsonLayout L, char Close> class JsonScope {
  public:
    JsonScope(const JsonScope&) = delete;
    JsonScope& operator=(const JsonScope&) = delete;
    JsonScope(JsonScope&&) = delete;
    JsonScope& operator=(JsonScope&&) = delete;
    [[gnu::always_inline]] ~JsonScope() {
        if (next_ != JsonNext::closed) {
            close();
        }
    }

    // Writes the closing bracket; the scope is then done.
    [[gnu::always_inline]] void close() {
        if (next_ == JsonNext::opening) {
            put<joined_of<"%s", empty_format, close_bracket>>(out_, *opening_);
        } else {
            put<joined_of<close_format, close_bracket>>(out_);
        }
        next_ = JsonNext::closed;
    }

    // Writes `Last` and the closing bracket, after an item.
    template <Format Last> [[gnu::always_inline]] void close_after() {
        put<joined_of<Last, close_format, close_bracket>>(out_);
        next_ = JsonNext::closed;
    }

    // The next item goes on a line of its own, after a separator that ends
    // the line, whatever the layout's.
    void line() {
        if (next_ == JsonNext::between) {
            next_ = JsonNext::line;
        }
    }

    // The output, for what the writer does not write itself.
    Output& output() const {
        return out_;
    }

    // Writes the next item: what goes before it, then the format `F` of
    // arguments `args`, in one put().
    template <Format F, typename... Args>
    [[gnu::always_inline]] void put_item(const Args&... args) {
        if (next_ == JsonNext::between) {
            put<joined_of<between_format, F>>(out_, args...);
        } else if (next_ == JsonNext::opening) {
            put<joined_of<"%s", open_format, F>>(out_, *opening_, args...);
        } else {
            put<joined_of<",\n", F>>(out_, args...);
        }
        next_ = JsonNext::between;
    }

  protected:
    JsonScope(Output& out, const ShortText* opening) : out_(out), opening_(opening) {}

    // The opening of a scope that is the next item of this one, and starts
    // with `Bracket`: it is written with that scope's first item. One that
    // is made here, of this scope's own opening, is kept in `made`.
    template <char Bracket> [[gnu::always_inline]] const ShortText* item_opening(ShortText& made) {
        const JsonNext next = next_;
        next_ = JsonNext::between;
        if (next == JsonNext::between) {
            return &between_opening<Bracket>;
        }
        if (next == JsonNext::line) {
            return &line_opening<Bracket>;
        }
        if (opening_->length + sizeof L.open > ShortText::most) {
            // Too long to hold with another: this scope's goes out now.
            put<joined_of<"%s", open_format>>(out_, *opening_);
            made = ShortText{};
            add_text(made, "", Bracket);
        } else {
            made = *opening_;
            add_text(made, L.open, Bracket);
        }
        return &made;
    }

  private:
    static constexpr ShortText joined_text(const char* piece, char bracket) {
        ShortText t;
        add_text(t, piece, bracket);
        return t;
    }
    static constexpr void add_text(ShortText& t, const char* piece, char bracket) {
        while (*piece != '\0') {
            t.chars[t.length++] = *piece++;
        }
        t.chars[t.length++] = bracket;
    }

    template <char Bracket>
    static constexpr ShortText between_opening = joined_text(L.between, Bracket);
    template <char Bracket> static constexpr ShortText line_opening = joined_text(",\n", Bracket);

    static constexpr Format<4> open_format{L.open};
    static constexpr Format<4> between_format{L.between};
    static constexpr Format<4> close_format{L.close};
    static constexpr Format<4> empty_format{L.empty};
    static constexpr Format<2> close_bracket{{Close, '\0'}};

    Output& out_;
    const ShortText* opening_;
    JsonNext next_ = JsonNext::opening;
};

// A JSON object in layout L; each member is written by a call that names
// its key, a template argument, known at compile time.
template <JsonLayout L> class JsonObject : public JsonScope<L, '}'> {
  public:
    // An object of its own, at the output's position.
    explicit JsonObject(Output& out) : JsonScope<L, '}'>(out, &opening_brace) {}
    JsonObject(Output& out, const ShortText* opening) : JsonScope<L, '}'>(out, opening) {}

    // "key": a number (std::int16_t, std::uint8_t, std::uint32_t,
    // std::uint64_t, or std::int32_t).
    template <Format K, typename T> [[gnu::always_inline]] void number(T value) {
        if constexpr (std::is_same_v<T, std::int32_t>) {
            if (value < 0) {
                this->template put_item<joined_of<key<K>, "-%u">>(
                    static_cast<std::uint32_t>(-static_cast<std::int64_t>(value)));
            } else {
                this->template put_item<joined_of<key<K>, "%u">>(static_cast<std::uint32_t>(value));
            }
        } else {
            this->template put_item<joined_of<key<K>, json_number_format<T>()>>(value);
        }
    }

    // "key": a number, or null when `value` is below 0.
    template <Format K> void number_or_null(std::int16_t value) {
        if (value < 0) {
            null<K>();
        } else {
            number<K>(value);
        }
    }

    template <Format K> void boolean(bool value) {
        this->template put_item<joined_of<key<K>, "%s">>(value ? "true" : "false");
    }

    template <Format K> void null() {
        this->template put_item<joined_of<key<K>, "null">>();
    }

    // "key": a text that needs no escape (a word of the program's tables),
    // a const char* or a Text.
    template <Format K, typename T> [[gnu::always_inline]] void word(const T& text) {
        this->template put_item<joined_of<key<K>, "\"%s\"">>(text);
    }

    // "key": `count` bytes as a string, escaped as put_json_chars() escapes
    // them.
    template <Format K> void string(const char* bytes, std::size_t count, bool keep_utf8) {
        this->template put_item<joined_of<key<K>, "\"">>();
        put_json_chars(this->output(), bytes, count, keep_utf8);
        put<"\"">(this->output());
    }

    // "key": the line that `write(out)` writes, as put_json_written() takes
    // it, as the object's last member: the object is closed after it. The
    // members in `Pairs` (as members() takes them, of arguments `args`) go
    // before it, in the put() of its key. Yields what `write` yields.
    template <Format K, Format... Pairs, typename Write, typename... Args>
    [[gnu::always_inline]] auto written_last(Write&& write, const Args&... args) {
        this->template put_item<json_members_of<L, Pairs..., K, "\"">>(args...);
        const auto result = put_json_written(this->output(), write);
        this->template close_after<"\"">();
        return result;
    }

    // "key": an array of `count` bytes as numbers, [1, 2, 3].
    template <Format K> void bytes(const std::uint8_t* bytes, std::size_t count) {
        array<K, json_inline>().numbers(bytes, count);
    }

    // "key": an object or an array, written through the scope returned.
    template <Format K, JsonLayout C> JsonObject<C> object() {
        this->template put_item<key<K>>();
        return JsonObject<C>(this->output());
    }
    template <Format K, JsonLayout C> JsonArray<C> array() {
        this->template put_item<key<K>>();
        return JsonArray<C>(this->output());
    }

    // An object under a key of the program's tables, known only at run
    // time (a text that needs no escape).
    template <JsonLayout C> JsonObject<C> object(const char* key) {
        this->template put_item<joined_of<"\"%s\"", Format<4>{L.colon}>>(key);
        return JsonObject<C>(this->output());
    }

    // "key": with the value left to the caller, who writes it to the
    // output returned.
    template <Format K> Output& value() {
        this->template put_item<key<K>>();
        return this->output();
    }

    // Members in pairs of a key and the format of its value (as
    // json_members_of() joins them), all in one put().
    template <Format... Pairs, typename... Args>
    [[gnu::always_inline]] void members(const Args&... args) {
        this->template put_item<json_members_of<L, Pairs...>>(args...);
    }

  private:
    template <Format K> static constexpr auto key = joined_of<"\"", K, "\"", Format<4>{L.colon}>;
    static constexpr ShortText opening_brace = text_of("{");
};

// A JSON array in layout L.
template <JsonLayout L> class JsonArray : public JsonScope<L, ']'> {
  public:
    explicit JsonArray(Output& out) : JsonScope<L, ']'>(out, &opening_bracket) {}
    JsonArray(Output& out, const ShortText* opening) : JsonScope<L, ']'>(out, opening) {}

    template <typename T> void number(T value) {
        this->template put_item<json_number_format<T>()>(value);
    }

    template <typename T> void word(const T& text) {
        this->template put_item<"\"%s\"">(text);
    }

    void string(const char* bytes, std::size_t count, bool keep_utf8) {
        this->template put_item<"\"">();
        put_json_chars(this->output(), bytes, count, keep_utf8);
        put<"\"">(this->output());
    }

    // `count` bytes as numbers.
    void numbers(const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            number(bytes[i]);
        }
    }

    // An object or an array as the next element: its opening goes out with
    // its first item.
    template <JsonLayout C> [[gnu::always_inline]] JsonObject<C> object() {
        return JsonObject<C>(this->output(), this->template item_opening<'{'>(first_opening_));
    }
    template <JsonLayout C> JsonArray<C> array() {
        return JsonArray<C>(this->output(), this->template item_opening<'['>(first_opening_));
    }

    // An element written by the caller to the output returned.
    Output& value() {
        this->template put_item<"">();
        return this->output();
    }

  private:
    static constexpr ShortText opening_bracket = text_of("[");
    // The opening of the first element, which holds this array's own.
    ShortText first_opening_;
};

} // namespace bsq
