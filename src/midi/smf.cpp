#include "midi/smf.h"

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

void put_u16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8U));
    out.push_back(static_cast<std::uint8_t>(value));
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put_u16(out, value >> 16U);
    put_u16(out, value & 0xFFFFU);
}

// A variable-length quantity: seven bits a byte, the first byte the most
// significant, every byte but the last with bit 7 set.
void put_vlq(std::vector<std::uint8_t>& out, std::uint32_t value) {
    std::uint8_t groups[5];
    std::size_t count = 0;
    do {
        groups[count++] = seven_bits(value);
        value >>= 7U;
    } while (value != 0);
    while (count > 1) {
        out.push_back(static_cast<std::uint8_t>(groups[--count] | 0x80U));
    }
    out.push_back(groups[0]);
}

void put_event(std::vector<std::uint8_t>& out, const SmfEvent& e, const SmfTexts& texts) {
    out.push_back(e.status);
    if (e.status == 0xFF) {
        out.push_back(e.meta_type);
        put_vlq(out, e.size + e.text.length);
        const char* text = texts.bytes.data() + e.text.start;
        out.insert(out.end(), text, text + e.text.length);
    }
    out.insert(out.end(), e.bytes, e.bytes + e.size);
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
    std::size_t events = 0;
    for (const SmfTrack& track : tracks) {
        events += track.events.size();
    }
    std::vector<std::uint8_t> out = {'M', 'T', 'h', 'd'};
    out.reserve(14 + 12 * tracks.size() + 5 * events + texts.bytes.size());
    put_u32(out, 6);
    put_u16(out, 1); // format 1: tracks that sound together
    put_u16(out, static_cast<unsigned>(tracks.size()));
    put_u16(out, division);
    for (const SmfTrack& track : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k', 0, 0, 0, 0});
        const std::size_t length_at = out.size() - 4;
        std::uint32_t now = 0;
        for (const SmfEvent& e : track.events) {
            put_vlq(out, e.tick - now);
            now = e.tick;
            put_event(out, e, texts);
        }
        put_vlq(out, track.end_tick > now ? track.end_tick - now : 0);
        out.insert(out.end(), {0xFF, 0x2F, 0x00});
        const auto length = static_cast<std::uint32_t>(out.size() - length_at - 4);
        for (std::size_t i = 0; i < 4; ++i) {
            out[length_at + i] = static_cast<std::uint8_t>(length >> (24U - 8U * i));
        }
    }
    return out;
}

} // namespace bsq
