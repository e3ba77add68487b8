// Standard MIDI Files: the one place that knows their byte layout (chunks,
// variable-length quantities, event bytes). Running status is not used.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bsq {

// The texts of a file's meta events, one after the other; an event names its
// text by its number here. Number 0 is the empty text.
using SmfText = std::uint32_t;
constexpr SmfText no_text = 0;

struct SmfTexts {
    std::string bytes;
    struct Span {
        std::uint32_t start;
        std::uint32_t length;
    };
    std::vector<Span> spans = {{0, 0}}; // by text number

    SmfText add(const char* text, std::size_t length);
    std::string_view view(SmfText text) const;
};

// The status byte of a channel message: its kind in the high four bits, its
// channel in the low four.
enum class SmfMessage : std::uint8_t {
    note_off = 0x80,
    note_on = 0x90,
    control_change = 0xB0,
    program_change = 0xC0,
    channel_pressure = 0xD0,
    pitch_bend = 0xE0,
};
constexpr unsigned smf_message_mask = 0xF0;
constexpr unsigned smf_channel_mask = 0x0F;

// The status byte of a meta event, and the types of those written here.
constexpr std::uint8_t smf_meta_status = 0xFF;
enum class SmfMeta : std::uint8_t {
    none = 0x00, // of a channel message
    text = 0x01,
    track_name = 0x03,
    marker = 0x06,
    end_of_track = 0x2F,
    tempo = 0x51,
    time_signature = 0x58,
};

// One event of a track chunk at an absolute tick: a channel message (an
// SmfMessage and channel as status, and its data bytes) or a meta event
// (smf_meta_status and its type; its data a text, or the few bytes of a
// tempo or time signature held in `meta`, the first in the highest byte).
// Small, since the converter sorts many of them.
struct SmfEvent {
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    // A channel message's data, as many as its status has; of a meta event,
    // data[0] is how many bytes `meta` holds, 0 for a text.
    std::uint8_t data[2] = {};
    SmfMeta meta_type = SmfMeta::none;
    std::uint32_t meta = 0; // a text's number, or the data bytes
};
static_assert(sizeof(SmfEvent) == 12);

constexpr bool is_message(const SmfEvent& e, SmfMessage kind) {
    return (e.status & smf_message_mask) == static_cast<unsigned>(kind);
}

// The bytes of a channel message of `kind`, its status with them: two for
// program change and channel pressure, three for the others.
constexpr std::size_t smf_message_size(SmfMessage kind) {
    return kind == SmfMessage::program_change || kind == SmfMessage::channel_pressure ? 2 : 3;
}

// The data bytes of the meta events of few bytes.
constexpr std::uint8_t smf_tempo_bytes = 3;          // microseconds per quarter
constexpr std::uint8_t smf_time_signature_bytes = 4; // numerator, power, clocks, 32nds

// The fewest bytes that an event takes in a chunk, with a delta time of one
// byte: a channel message of `kind`; a meta event of `data` bytes (FF, its
// type and its length before them), a text's length at least one byte.
constexpr std::size_t smf_least_size(SmfMessage kind) {
    return 1 + smf_message_size(kind);
}
constexpr std::size_t smf_least_meta_size(std::size_t data) {
    return 1 + 3 + data;
}

// The longest a chunk's data can be: its length is a 32-bit number.
constexpr std::uint64_t smf_chunk_most = 0xFFFFFFFFU;

// A track chunk, made: its bytes ("MTrk", its length, its events and its
// end of track), and the tick of its end. A chunk whose data came out longer
// than smf_chunk_most has a wrong length, and must not be written.
struct SmfTrack {
    struct Free {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], Free> data;
    std::size_t size = 0;
    std::uint32_t end_tick = 0;

    std::span<const std::uint8_t> bytes() const {
        return {data.get(), size};
    }
    bool fits() const;
};

// Channel messages; channel 0..15 (channel 1 of a sequencer is 0).
SmfEvent note_on(std::uint32_t tick, std::uint8_t channel, std::uint8_t key, std::uint8_t velocity);
SmfEvent note_off(std::uint32_t tick, std::uint8_t channel, std::uint8_t key);
SmfEvent control_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t controller,
                        std::uint8_t value);
SmfEvent program_change(std::uint32_t tick, std::uint8_t channel, std::uint8_t program);
SmfEvent channel_pressure(std::uint32_t tick, std::uint8_t channel, std::uint8_t pressure);
SmfEvent pitch_bend(std::uint32_t tick, std::uint8_t channel, std::uint16_t value); // 0..16383

// Meta events.
SmfEvent text_event(std::uint32_t tick, SmfText text);
SmfEvent track_name_event(std::uint32_t tick, SmfText text);
SmfEvent marker(std::uint32_t tick, SmfText text);
SmfEvent tempo(std::uint32_t tick, std::uint32_t microseconds); // per quarter
SmfEvent time_signature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominator);

// The chunk of `events`, written in their order (ticks not falling); the end
// of track follows at `end_tick`, or at the last event's tick when that is
// later.
SmfTrack smf_track(std::span<const SmfEvent> events, std::uint32_t end_tick, const SmfTexts& texts);

// The same, for events made in order already: written one by one as they
// are made, so that they need not be kept. Room is made at first for
// `events` events and `text_bytes` bytes of their texts, and later as needed.
class SmfTrackWriter {
  public:
    SmfTrackWriter(std::size_t events, std::size_t text_bytes);
    ~SmfTrackWriter();
    SmfTrackWriter(const SmfTrackWriter&) = delete;
    SmfTrackWriter& operator=(const SmfTrackWriter&) = delete;

    // Ticks not before the last event's.
    void add(const SmfEvent& e, const SmfTexts& texts);
    void add(std::span<const SmfEvent> events, const SmfTexts& texts);
    SmfTrack finish(std::uint32_t end_tick); // once, at the end

  private:
    void make_room(std::size_t bytes);
    void store(const SmfEvent& e, const SmfTexts& texts); // into the room made

    std::size_t room_;
    std::uint8_t* chunk_ = nullptr;
    std::uint8_t* at_ = nullptr;
    std::uint32_t now_ = 0; // the last event's tick
};

// The header chunk of a file of `tracks` track chunks: format 1, `division`
// ticks per quarter note. The track chunks follow it in the file.
using SmfHeader = std::array<std::uint8_t, 14>;
SmfHeader smf_header(std::uint16_t division, std::size_t tracks);

// The whole file: the header, then the chunks.
std::vector<std::uint8_t> smf_file(std::uint16_t division, const std::vector<SmfTrack>& tracks);

} // namespace bsq
