// Standard MIDI Files: the one place that knows their byte layout (chunks,
// variable-length quantities, event bytes). Running status is not used.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bsq {

// The texts of a file's meta events, one after the other; an event names its
// text by where it starts and how long it is.
struct SmfTexts {
    std::string bytes;

    struct Span {
        std::uint32_t start;
        std::uint32_t length;
    };
    Span add(const char* text, std::size_t length);
};

// One event of a track chunk at an absolute tick: a channel message (status
// 0x80 to 0xEF and its data bytes) or a meta event (status 0xFF, its type and
// its data: a text, or the short data in `bytes`).
struct SmfEvent {
    std::uint32_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t meta_type = 0;
    std::uint8_t size = 0; // of `bytes` in use
    std::uint8_t bytes[4] = {};
    SmfTexts::Span text = {0, 0};
};

// A track chunk: events in the order they are to be written, ticks not
// falling; the end of track follows at `end_tick`, or at the last event's
// tick when that is later.
struct SmfTrack {
    std::vector<SmfEvent> events;
    std::uint32_t end_tick = 0;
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
SmfEvent text_event(std::uint32_t tick, SmfTexts::Span text);   // FF 01
SmfEvent track_name(std::uint32_t tick, SmfTexts::Span text);   // FF 03
SmfEvent marker(std::uint32_t tick, SmfTexts::Span text);       // FF 06
SmfEvent tempo(std::uint32_t tick, std::uint32_t microseconds); // FF 51, per quarter
SmfEvent time_signature(std::uint32_t tick, std::uint8_t numerator, std::uint8_t denominator);

// The whole file: format 1, `division` ticks per quarter note.
std::vector<std::uint8_t> smf_file(std::uint16_t division, const std::vector<SmfTrack>& tracks,
                                   const SmfTexts& texts);

} // namespace bsq
