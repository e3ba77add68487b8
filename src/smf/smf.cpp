#include "smf/smf.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace bsq {

namespace {

// The four bytes of a chunk's type, and the bytes of its head: the type and
// its length.
constexpr std::uint8_t header_chunk[4] = {'M', 'T', 'h', 'd'};
constexpr std::uint8_t track_chunk[4] = {'M', 'T', 'r', 'k'};
constexpr std::size_t chunk_head_size = 8;
constexpr std::uint16_t header_length = 6; // the format, the tracks, the division
constexpr std::uint16_t format_1 = 1;      // tracks that sound together

// Bit 7 of a byte of a variable-length quantity: more bytes follow.
constexpr unsigned vlq_more = 0x80;

SmfEvent channel_message(std::uint32_t tick, SmfMessage kind, std::uint8_t channel,
                         std::uint8_t first, std::uint8_t second = 0) {
    SmfEvent e;
    e.tick = tick;
    e.status =
        static_cast<std::uint8_t>(static_cast<unsigned>(kind) | (channel & smf_channel_mask));
    e.data[0] = first;
    e.data[1] = second;
    return e;
}

// A meta event's data bytes, when they are few: `count` of them in `bytes`,
// the first in the highest byte.
SmfEvent meta(std::uint32_t tick, SmfMeta type, std::uint8_t count, std::uint32_t bytes) {
    SmfEvent e;
    e.tick = tick;
    e.status = smf_meta_status;
    e.meta_type = type;
    e.data[0] = count;
    e.meta = bytes;
    return e;
}

SmfEvent text_meta(std::uint32_t tick, SmfMeta type, SmfText text) {
    return meta(tick, type, 0, text);
}

bool is_text(const SmfEvent& e) {
    return e.status == smf_meta_status && e.data[0] == 0;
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
std::uint8_t* store_vlq(std::uint8_t* at, std::uint32_t value) {
    if (value < vlq_more) { // most delta times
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
        *at++ = static_cast<std::uint8_t>(groups[--count] | vlq_more);
    }
    *at++ = groups[0];
    return at;
}

// The most bytes an event takes besides its text: a delta time of up to 5,
// the status, a meta type, a length of up to 5 and 4 data bytes.
constexpr std::size_t event_bound = 5 + 1 + 1 + 5 + 4;

// The bytes of a channel message, its status with them.
constexpr std::size_t message_size(std::uint8_t status) {
    return smf_message_size(static_cast<SmfMessage>(status & smf_message_mask));
}

// The bytes of a variable-length quantity.
constexpr std::size_t vlq_size(std::uint32_t value) {
    std::size_t size = 1;
    for (; value >= vlq_more; value >>= 7U) {
        ++size;
    }
    return size;
}

// The bytes that store_event() writes of an event.
std::size_t event_size(const SmfEvent& e, const SmfTexts& texts) {
    if (e.status != smf_meta_status) {
        return message_size(e.status);
    }
    if (is_text(e)) {
        const std::uint32_t length = texts.spans[e.meta].length;
        return 2 + vlq_size(length) + length;
    }
    return 3 + std::size_t{e.data[0]};
}

std::uint8_t* store_event(std::uint8_t* at, const SmfEvent& e, const SmfTexts& texts) {
    at[0] = e.status;
    if (e.status != smf_meta_status) {
        at[1] = e.data[0];
        at[2] = e.data[1];
        return at + message_size(e.status);
    }
    at[1] = static_cast<std::uint8_t>(e.meta_type);
    at += 2;
    if (is_text(e)) {
        const std::string_view text = texts.view(e.meta);
        at = store_vlq(at, static_cast<std::uint32_t>(text.size()));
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
    return channel_message(tick, SmfMessage::note_on, channel, seven_bits(key),
                           seven_bits(velocity));
}

SmfEvent note_off(std::uint32_t tick, std::uint8_t channel, std::uint8_t key) {
    return channel_message(tick, SmfMessage::note_off, channel, seven_bits(key));
}

SmfEvent control_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t controller,
                        std::uint8_t value) {
    return channel_message(tick, SmfMessage::control_change, channel, seven_bits(controller),
                           seven_bits(value));
}

SmfEvent program_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t program) {
    return channel_message(tick, SmfMessage::program_change, channel, seven_bits(program));
}

SmfEvent channel_pressure(std::uint32_t tick, std::uint8_t channel, std::uint8_t pressure) {
    return channel_message(tick, SmfMessage::channel_pressure, channel, seven_bits(pressure));
}

SmfEvent pitch_bend(std::uint32_t tick, std::uint8_t channel, std::uint16_t value) {
    return channel_message(tick, SmfMessage::pitch_bend, channel, seven_bits(value),
                           seven_bits(value >> 7U));
}

SmfEvent text_event(std::uint32_t tick, SmfText text) {
    return text_meta(tick, SmfMeta::text, text);
}

SmfEvent track_name_event(std::uint32_t tick, SmfText text) {
    return text_meta(tick, SmfMeta::track_name, text);
}

SmfEvent marker(std::uint32_t tick, SmfText text) {
    return text_meta(tick, SmfMeta::marker, text);
}

SmfEvent tempo(std::uint32_t tick, std::uint32_t microseconds) {
    return meta(tick, SmfMeta::tempo, smf_tempo_bytes, microseconds & 0xFFFFFFU);
}

SmfEvent time_signature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominator) {
    std::uint8_t power = 0;
    while ((1U << power) < denominator) {
        ++power;
    }
    // 24 MIDI clocks per metronome click, 8 thirty-second notes per quarter.
    return meta(tick, SmfMeta::time_signature, smf_time_signature_bytes,
                std::uint32_t{numerator} << 24U | std::uint32_t{power} << 16U | 24U << 8U | 8U);
}

SmfTrackWriter::SmfTrackWriter(std::size_t events, std::size_t text_bytes)
    // The chunk's head, its events with their texts and its end of track.
    : room_(chunk_head_size + event_bound * (events + 1) + text_bytes) {
    // Of this buffer only the part written is ever touched; the rest is
    // given back in place at the end, not copied.
    chunk_ = static_cast<std::uint8_t*>(std::malloc(room_));
    if (chunk_ == nullptr) {
        throw std::bad_alloc(); // out of memory, as when a container cannot grow
    }
    at_ = chunk_ + chunk_head_size; // the type and the length, written when known
}

SmfTrackWriter::~SmfTrackWriter() {
    std::free(chunk_);
}

void SmfTrackWriter::make_room(std::size_t bytes) {
    const auto used = static_cast<std::size_t>(at_ - chunk_);
    if (room_ - used >= bytes) {
        return;
    }
    const std::size_t room = std::max(2 * room_, used + bytes);
    auto* const larger = static_cast<std::uint8_t*>(std::realloc(chunk_, room));
    if (larger == nullptr) {
        throw std::bad_alloc();
    }
    room_ = room;
    chunk_ = larger;
    at_ = chunk_ + used;
}

void SmfTrackWriter::add(std::span<const SmfEvent> events, const SmfTexts& texts) {
    // Room made once for all of them, so that the loop writes unchecked: as
    // much as they take, and room for one more (the end of track), so that
    // a chunk of many events takes no more memory than it needs.
    std::size_t bytes = event_bound;
    std::uint32_t now = now_;
    for (const SmfEvent& e : events) {
        bytes += vlq_size(e.tick - now) + event_size(e, texts);
        now = e.tick;
    }
    make_room(bytes);
    for (const SmfEvent& e : events) {
        store(e, texts);
    }
}

void SmfTrackWriter::add(const SmfEvent& e, const SmfTexts& texts) {
    const std::size_t bytes = event_bound + (is_text(e) ? texts.spans[e.meta].length : 0);
    if (room_ - static_cast<std::size_t>(at_ - chunk_) < bytes) {
        make_room(bytes);
    }
    store(e, texts);
}

void SmfTrackWriter::store(const SmfEvent& e, const SmfTexts& texts) {
    at_ = store_vlq(at_, e.tick - now_);
    now_ = e.tick;
    at_ = store_event(at_, e, texts);
}

SmfTrack SmfTrackWriter::finish(std::uint32_t end_tick) {
    make_room(event_bound);
    at_ = store_vlq(at_, end_tick > now_ ? end_tick - now_ : 0);
    *at_++ = smf_meta_status;
    *at_++ = static_cast<std::uint8_t>(SmfMeta::end_of_track);
    *at_++ = 0; // no data
    std::memcpy(chunk_, track_chunk, sizeof track_chunk);
    const auto size = static_cast<std::size_t>(at_ - chunk_);
    put_u32(chunk_ + sizeof track_chunk, static_cast<std::uint32_t>(size - chunk_head_size));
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

bool SmfTrack::fits() const {
    return size - chunk_head_size <= smf_chunk_most;
}

void SmfTrack::Free::operator()(std::uint8_t* bytes) const {
    std::free(bytes);
}

SmfHeader smf_header(std::uint16_t division, std::size_t tracks) {
    SmfHeader header{};
    std::memcpy(header.data(), header_chunk, sizeof header_chunk);
    std::uint8_t* at = put_u32(header.data() + sizeof header_chunk, header_length);
    at = put_u16(at, format_1);
    at = put_u16(at, static_cast<unsigned>(tracks));
    put_u16(at, division);
    return header;
}

std::vector<std::uint8_t> smf_file(std::uint16_t division, const std::vector<SmfTrack>& tracks) {
    const SmfHeader header = smf_header(division, tracks.size());
    std::vector<std::uint8_t> file(header.begin(), header.end());
    for (const SmfTrack& track : tracks) {
        file.insert(file.end(), track.bytes().begin(), track.bytes().end());
    }
    return file;
}

} // namespace bsq
