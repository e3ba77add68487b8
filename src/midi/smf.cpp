#include "midi/smf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace bsq {

namespace {

SmfEvent channel_message(std::uint32_t tick, unsigned kind, std::uint8_t channel,
                         std::uint8_t first, std::uint8_t second = 0) {
    SmfEvent e;
    e.tick = tick;
    e.status = static_cast<std::uint8_t>(kind | (channel & 0x0FU));
    e.data[0] = first;
    e.data[1] = second;
    return e;
}

// A meta event's data bytes, when they are few: `count` of them in `bytes`,
// the first in the highest byte.
SmfEvent meta(std::uint32_t tick, std::uint8_t type, std::uint8_t count, std::uint32_t bytes) {
    SmfEvent e;
    e.tick = tick;
    e.status = 0xFF;
    e.meta_type = type;
    e.data[0] = count;
    e.meta = bytes;
    return e;
}

SmfEvent meta_text(std::uint32_t tick, std::uint8_t type, SmfText text) {
    return meta(tick, type, 0, text);
}

bool is_text(const SmfEvent& e) {
    return e.status == 0xFF && e.data[0] == 0;
}

std::uint8_t seven_bits(unsigned value) {
    return static_cast<std::uint8_t>(value & 0x7FU);
}

// A chunk is written through a plain pointer into a buffer sized for it.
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
// the status, a meta type, a length of up to 5 and 4 data bytes.
constexpr std::size_t event_bound = 5 + 1 + 1 + 5 + 4;

// The bytes of a channel message, its status with them: two for program
// change and channel pressure, three for the others.
constexpr std::size_t message_size(std::uint8_t status) {
    const unsigned kind = status & 0xF0U;
    return kind == 0xC0U || kind == 0xD0U ? 2 : 3;
}

std::uint8_t* put_event(std::uint8_t* at, const SmfEvent& e, const SmfTexts& texts) {
    at[0] = e.status;
    if (e.status != 0xFF) {
        at[1] = e.data[0];
        at[2] = e.data[1];
        return at + message_size(e.status);
    }
    at[1] = e.meta_type;
    at += 2;
    if (is_text(e)) {
        const std::string_view text = texts.view(e.meta);
        at = put_vlq(at, static_cast<std::uint32_t>(text.size()));
        // Copied with std::copy_n, not memcpy: the checked memcpy of
        // _FORTIFY_SOURCE=3 would make the compiler track the room left
        // behind `at` through every event of the chunk.
        std::copy_n(text.data(), text.size(), at);
        return at + text.size();
    }
    const std::uint8_t count = e.data[0];
    *at++ = count;
    for (unsigned i = count; i-- > 0;) {
        *at++ = static_cast<std::uint8_t>(e.meta >> (8U * i));
    }
    return at;
}

} // namespace

SmfText SmfTexts::add(const char* text, std::size_t length) {
    spans.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(length)});
    bytes.append(text, length);
    return static_cast<SmfText>(spans.size() - 1);
}

std::string_view SmfTexts::view(SmfText text) const {
    const Span span = spans[text];
    return {bytes.data() + span.start, span.length};
}

SmfEvent note_on(std::uint32_t tick, std::uint8_t channel, std::uint8_t key,
                 std::uint8_t velocity) {
    return channel_message(tick, 0x90, channel, seven_bits(key), seven_bits(velocity));
}

SmfEvent note_off(std::uint32_t tick, std::uint8_t channel, std::uint8_t key) {
    return channel_message(tick, 0x80, channel, seven_bits(key));
}

SmfEvent control_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t controller,
                        std::uint8_t value) {
    return channel_message(tick, 0xB0, channel, seven_bits(controller), seven_bits(value));
}

SmfEvent program_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t program) {
    return channel_message(tick, 0xC0, channel, seven_bits(program));
}

SmfEvent channel_pressure(std::uint32_t tick, std::uint8_t channel, std::uint8_t pressure) {
    return channel_message(tick, 0xD0, channel, seven_bits(pressure));
}

SmfEvent pitch_bend(std::uint32_t tick, std::uint8_t channel, std::uint16_t value) {
    return channel_message(tick, 0xE0, channel, seven_bits(value), seven_bits(value >> 7U));
}

SmfEvent text_event(std::uint32_t tick, SmfText text) {
    return meta_text(tick, 0x01, text);
}

SmfEvent track_name(std::uint32_t tick, SmfText text) {
    return meta_text(tick, 0x03, text);
}

SmfEvent marker(std::uint32_t tick, SmfText text) {
    return meta_text(tick, 0x06, text);
}

void set_text(SmfEvent& e, SmfText text) {
    e.meta = text;
}

SmfEvent tempo(std::uint32_t tick, std::uint32_t microseconds) {
    return meta(tick, 0x51, 3, microseconds & 0xFFFFFFU);
}

SmfEvent time_signature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominator) {
    std::uint8_t power = 0;
    while ((1U << power) < denominator) {
        ++power;
    }
    // 24 MIDI clocks per metronome click, 8 thirty-second notes per quarter.
    return meta(tick, 0x58, 4,
                std::uint32_t{numerator} << 24U | std::uint32_t{power} << 16U | 24U << 8U | 8U);
}

SmfTrackWriter::SmfTrackWriter(std::size_t events, std::size_t text_bytes)
    // The chunk's head, its events with their texts and its end of track.
    : room_(8 + event_bound * (events + 1) + text_bytes) {
    // Of this buffer only the part written is ever touched; the rest is
    // given back in place at the end, not copied.
    chunk_ = static_cast<std::uint8_t*>(std::malloc(room_));
    if (chunk_ == nullptr) {
        std::abort(); // out of memory, as when a container cannot grow
    }
    at_ = chunk_ + 8; // "MTrk" and the length, written when known
}

SmfTrackWriter::~SmfTrackWriter() {
    std::free(chunk_);
}

void SmfTrackWriter::make_room(std::size_t bytes) {
    const auto used = static_cast<std::size_t>(at_ - chunk_);
    if (room_ - used >= bytes) {
        return;
    }
    room_ = std::max(2 * room_, used + bytes);
    auto* const larger = static_cast<std::uint8_t*>(std::realloc(chunk_, room_));
    if (larger == nullptr) {
        std::abort();
    }
    chunk_ = larger;
    at_ = chunk_ + used;
}

void SmfTrackWriter::add(std::span<const SmfEvent> events, const SmfTexts& texts) {
    // Room made once for all of them, so that the loop writes unchecked.
    std::size_t bytes = event_bound * events.size();
    for (const SmfEvent& e : events) {
        bytes += is_text(e) ? texts.spans[e.meta].length : 0;
    }
    make_room(bytes);
    for (const SmfEvent& e : events) {
        put(e, texts);
    }
}

void SmfTrackWriter::add(const SmfEvent& e, const SmfTexts& texts) {
    const std::size_t bytes = event_bound + (is_text(e) ? texts.spans[e.meta].length : 0);
    if (room_ - static_cast<std::size_t>(at_ - chunk_) < bytes) {
        make_room(bytes);
    }
    put(e, texts);
}

void SmfTrackWriter::put(const SmfEvent& e, const SmfTexts& texts) {
    at_ = put_vlq(at_, e.tick - now_);
    now_ = e.tick;
    at_ = put_event(at_, e, texts);
}

SmfTrack SmfTrackWriter::finish(std::uint32_t end_tick) {
    make_room(event_bound);
    at_ = put_vlq(at_, end_tick > now_ ? end_tick - now_ : 0);
    *at_++ = 0xFF;
    *at_++ = 0x2F;
    *at_++ = 0x00;
    constexpr std::uint8_t track_chunk[4] = {'M', 'T', 'r', 'k'};
    std::memcpy(chunk_, track_chunk, sizeof track_chunk);
    const auto size = static_cast<std::size_t>(at_ - chunk_);
    put_u32(chunk_ + 4, static_cast<std::uint32_t>(size - 8));
    auto* const fitted = static_cast<std::uint8_t*>(std::realloc(chunk_, size));
    SmfTrack track;
    track.data.reset(fitted != nullptr ? fitted : chunk_);
    track.size = size;
    track.end_tick = std::max(end_tick, now_);
    chunk_ = nullptr;
    at_ = nullptr;
    return track;
}

SmfTrack smf_track(std::span<const SmfEvent> events, std::uint32_t end_tick,
                   const SmfTexts& texts) {
    SmfTrackWriter chunk(0, 0);
    chunk.add(events, texts);
    return chunk.finish(end_tick);
}

void SmfTrack::Free::operator()(std::uint8_t* bytes) const {
    std::free(bytes);
}

std::array<std::uint8_t, 14> smf_header(std::uint16_t division, std::size_t tracks) {
    std::array<std::uint8_t, 14> header{'M', 'T', 'h', 'd'};
    std::uint8_t* at = put_u32(header.data() + 4, 6);
    at = put_u16(at, 1); // format 1: tracks that sound together
    at = put_u16(at, static_cast<unsigned>(tracks));
    put_u16(at, division);
    return header;
}

std::vector<std::uint8_t> smf_file(std::uint16_t division, const std::vector<SmfTrack>& tracks) {
    const std::array<std::uint8_t, 14> header = smf_header(division, tracks.size());
    std::vector<std::uint8_t> file(header.begin(), header.end());
    for (const SmfTrack& track : tracks) {
        file.insert(file.end(), track.bytes().begin(), track.bytes().end());
    }
    return file;
}

} // namespace bsq
