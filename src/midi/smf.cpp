#include "midi/smf.h"

#include <cstring>
#include <memory>

namespace bsq {

namespace {

SmfEvent channel_message(std::uint32_t tick, unsigned kind, std::uint8_t channel,
                         std::initializer_list<std::uint8_t> data) {
    SmfEvent e;
    e.tick = tick;
    e.status = static_cast<std::uint8_t>(kind | (channel & 0x0FU));
    for (const std::uint8_t b : data) {
        e.bytes[e.size++] = b;
    }
    return e;
}

SmfEvent meta(std::uint32_t tick, std::uint8_t type, std::initializer_list<std::uint8_t> data) {
    SmfEvent e = channel_message(tick, 0xFF, 0, data);
    e.status = 0xFF;
    e.meta_type = type;
    return e;
}

SmfEvent meta_text(std::uint32_t tick, std::uint8_t type, SmfTexts::Span text) {
    SmfEvent e = meta(tick, type, {});
    e.text = text;
    return e;
}

std::uint8_t seven_bits(unsigned value) {
    return static_cast<std::uint8_t>(value & 0x7FU);
}

// The file is written through a plain pointer into a vector sized for it.
std::uint8_t* put_u16(std::uint8_t* at, unsigned value) {
    at[0] = static_cast<std::uint8_t>(value >> 8U);
    at[1] = static_cast<std::uint8_t>(value);
    return at + 2;
}

std::uint8_t* put_u32(std::uint8_t* at, std::uint32_t value) {
    return put_u16(put_u16(at, value >> 16U), value & 0xFFFFU);
}

// A variable-length quantity: seven bits a byte, the first byte the most
// significant, every byte but the last with bit 7 set.
std::uint8_t* put_vlq(std::uint8_t* at, std::uint32_t value) {
    if (value < 0x80U) { // most delta times
        *at = static_cast<std::uint8_t>(value);
        return at + 1;
    }
    std::uint8_t groups[5];
    std::size_t count = 0;
    do {
        groups[count++] = seven_bits(value);
        value >>= 7U;
    } while (value != 0);
    while (count > 1) {
        *at++ = static_cast<std::uint8_t>(groups[--count] | 0x80U);
    }
    *at++ = groups[0];
    return at;
}

// The most bytes an event takes besides its text: a delta time of up to 5,
// the status, a meta type, a length of up to 5 and 4 data bytes (which are
// copied as 4, of which `size` count).
constexpr std::size_t event_bound = 5 + 1 + 1 + 5 + 4;

std::uint8_t* put_event(std::uint8_t* at, const SmfEvent& e, const SmfTexts& texts) {
    *at++ = e.status;
    if (e.status == 0xFF) {
        *at++ = e.meta_type;
        at = put_vlq(at, e.size + e.text.length);
        std::memcpy(at, texts.bytes.data() + e.text.start, e.text.length);
        at += e.text.length;
    }
    std::memcpy(at, e.bytes, sizeof e.bytes);
    return at + e.size;
}

} // namespace

SmfTexts::Span SmfTexts::add(const char* text, std::size_t length) {
    const Span span{static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(length)};
    bytes.append(text, length);
    return span;
}

SmfEvent note_on(std::uint32_t tick, std::uint8_t channel, std::uint8_t key,
                 std::uint8_t velocity) {
    return channel_message(tick, 0x90, channel, {seven_bits(key), seven_bits(velocity)});
}

SmfEvent note_off(std::uint32_t tick, std::uint8_t channel, std::uint8_t key) {
    return channel_message(tick, 0x80, channel, {seven_bits(key), 0});
}

SmfEvent control_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t controller,
                        std::uint8_t value) {
    return channel_message(tick, 0xB0, channel, {seven_bits(controller), seven_bits(value)});
}

SmfEvent program_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t program) {
    return channel_message(tick, 0xC0, channel, {seven_bits(program)});
}

SmfEvent channel_pressure(std::uint32_t tick, std::uint8_t channel, std::uint8_t pressure) {
    return channel_message(tick, 0xD0, channel, {seven_bits(pressure)});
}

SmfEvent pitch_bend(std::uint32_t tick, std::uint8_t channel, std::uint16_t value) {
    return channel_message(tick, 0xE0, channel, {seven_bits(value), seven_bits(value >> 7U)});
}

SmfEvent text_event(std::uint32_t tick, SmfTexts::Span text) {
    return meta_text(tick, 0x01, text);
}

SmfEvent track_name(std::uint32_t tick, SmfTexts::Span text) {
    return meta_text(tick, 0x03, text);
}

SmfEvent marker(std::uint32_t tick, SmfTexts::Span text) {
    return meta_text(tick, 0x06, text);
}

SmfEvent tempo(std::uint32_t tick, std::uint32_t microseconds) {
    return meta(tick, 0x51,
                {static_cast<std::uint8_t>(microseconds >> 16U),
                 static_cast<std::uint8_t>(microseconds >> 8U),
                 static_cast<std::uint8_t>(microseconds)});
}

SmfEvent time_signature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominator) {
    std::uint8_t power = 0;
    while ((1U << power) < denominator) {
        ++power;
    }
    // 24 MIDI clocks per metronome click, 8 thirty-second notes per quarter.
    return meta(tick, 0x58, {numerator, power, 24, 8});
}

std::vector<std::uint8_t> smf_file(std::uint16_t division, const std::vector<SmfTrack>& tracks,
                                   const SmfTexts& texts) {
    // The header, and for each track its chunk's head, its events and its
    // end of track; the texts are in the pool once each.
    std::size_t bound = 14 + texts.bytes.size();
    for (const SmfTrack& track : tracks) {
        bound += 8 + event_bound * (track.events.size() + 1);
    }
    // Written into a buffer of that size, and then copied out at its length:
    // a vector of that size would first be cleared, byte by byte.
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bound]);
    std::uint8_t* at = buffer.get();
    *at++ = 'M';
    *at++ = 'T';
    *at++ = 'h';
    *at++ = 'd';
    at = put_u32(at, 6);
    at = put_u16(at, 1); // format 1: tracks that sound together
    at = put_u16(at, static_cast<unsigned>(tracks.size()));
    at = put_u16(at, division);
    for (const SmfTrack& track : tracks) {
        std::uint8_t* const chunk = at;
        at += 8; // "MTrk" and the length, written when known
        std::uint32_t now = 0;
        for (const SmfEvent& e : track.events) {
            at = put_vlq(at, e.tick - now);
            now = e.tick;
            at = put_event(at, e, texts);
        }
        at = put_vlq(at, track.end_tick > now ? track.end_tick - now : 0);
        *at++ = 0xFF;
        *at++ = 0x2F;
        *at++ = 0x00;
        constexpr std::uint8_t track_chunk[4] = {'M', 'T', 'r', 'k'};
        std::memcpy(chunk, track_chunk, sizeof track_chunk);
        put_u32(chunk + 4, static_cast<std::uint32_t>(at - chunk - 8));
    }
    return {buffer.get(), at};
}

} // namespace bsq
