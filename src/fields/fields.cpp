#include "fields/fields.h"

#include "names/compose.h"
#include "names/names.h"

#include <cstring>

namespace bsq {

namespace {

// A constant name as a text; the names of the tables that a field shows are
// far shorter than a ShortText holds.
ShortText text_of_name(const char* name) {
    ShortText text;
    const std::size_t length = strnlen(name, ShortText::most);
    std::memcpy(text.chars, name, length);
    text.length = static_cast<std::uint8_t>(length);
    return text;
}

// "%d" of a number, as a text.
ShortText decimal_text(std::int16_t value) {
    ShortText text;
    return finish_text(text, append_decimal(text.chars, value));
}

} // namespace

ShortText shown_text(const Field& field, const std::uint8_t* record) {
    const std::int32_t value = stored_value(field, record);
    // The formatters take the stored bits as they are: a word as unsigned,
    // a byte as the number it stores.
    const auto bits = static_cast<std::uint16_t>(value);
    switch (field.shown) {
    case Shown::program: return program_name(bits);
    case Shown::decimal: return decimal_text(shown_number(field, record));
    case Shown::on_off: return on_off_name(bits);
    case Shown::low_bit_on_off: return on_off_name(static_cast<std::uint16_t>(bits & 1U));
    case Shown::keyboard_assign: return text_of_name(keyboard_assign_name(bits));
    case Shown::beat: return beat_name(bits);
    case Shown::note: return note_name(static_cast<std::int16_t>(value), field.shown_offset);
    case Shown::pan: return text_of_name(pan_name(bits));
    case Shown::send_levels: return send_levels_text(bits);
    case Shown::track_status: return text_of_name(track_status_name(bits));
    case Shown::raw: break;
    }
    return ShortText{};
}

RecordHeading kbd_part_heading(std::int16_t index) {
    RecordHeading text;
    char* at = append_text(text.chars, "KBD");
    return finish_text(text, append_decimal(at, index + 1));
}

RecordHeading track_control_heading(std::int16_t index) {
    RecordHeading text;
    char* at = append_text(text.chars, "TRACK ");
    at = append_decimal(at, index + 1);
    return finish_text(text, append_text(at, " CONTROL DATA"));
}

} // namespace bsq
