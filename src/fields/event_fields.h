// The fields of a decoded event (DecodedEvent, model/event.h) that the JSON
// document shows, kind by kind, and the word that names each kind: one table,
// in the order of EventKind.
#pragma once

#include "model/event.h"
#include "output/text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

namespace bsq {

// When an event holds a field: always, or only when it is the setting of
// a keyboard part's program (kinds 15 and 16), whose word it carries.
enum class Presence : std::uint8_t { always, program_setting };

constexpr bool is_present(const DecodedEvent& d, Presence presence) {
    return presence == Presence::always || d.setting == setting_kbd1_program ||
           d.setting == setting_kbd2_program;
}

// A member of DecodedEvent as a number, widened as its type has it.
using MemberValue = std::int32_t (*)(const DecodedEvent&);
template <auto Member> constexpr std::int32_t member_value(const DecodedEvent& d) {
    return d.*Member;
}

struct EventField {
    const char* json_name;
    MemberValue value;
    bool is_signed; // written as a signed number ("%d"), else as unsigned
    Presence presence;
};

// The field of the document named `json_name` that shows DecodedEvent's
// member `Member`, signed where the member's type is.
template <auto Member>
constexpr EventField event_field(const char* json_name, Presence presence = Presence::always) {
    using Type = std::remove_cvref_t<decltype(std::declval<DecodedEvent>().*Member)>;
    return {json_name, &member_value<Member>, std::is_signed_v<Type>, presence};
}

// The time field, which the document writes for every event beside those of
// the event's kind.
inline constexpr EventField time_event_field = event_field<&DecodedEvent::time>("time");

// clang-format off
inline constexpr EventField note_event_fields[] = {
    event_field<&DecodedEvent::note>("note"),
    event_field<&DecodedEvent::velocity>("velocity"),
    event_field<&DecodedEvent::length>("length"),
};
inline constexpr EventField bend_event_fields[] = {
    event_field<&DecodedEvent::bend>("bend"),
};
inline constexpr EventField aftertouch_event_fields[] = {
    event_field<&DecodedEvent::aftertouch>("aftertouch"),
};
inline constexpr EventField program_event_fields[] = {
    event_field<&DecodedEvent::program>("program"),
};
inline constexpr EventField controller_event_fields[] = {
    event_field<&DecodedEvent::controller>("controller"),
    event_field<&DecodedEvent::value>("value"),
};
inline constexpr EventField tempo_event_fields[] = {
    event_field<&DecodedEvent::bpm>("bpm"),
};
inline constexpr EventField bar_event_fields[] = {
    event_field<&DecodedEvent::time>("bar"), // the bar number from 0
    event_field<&DecodedEvent::meter>("meter"),
};
inline constexpr EventField end_track_event_fields[] = {
    event_field<&DecodedEvent::end_value>("end_value"),
};
inline constexpr EventField setting_event_fields[] = {
    event_field<&DecodedEvent::setting>("setting"),
    event_field<&DecodedEvent::value>("value"),
    event_field<&DecodedEvent::program>("program", Presence::program_setting),
};
inline constexpr EventField chord_event_fields[] = {
    event_field<&DecodedEvent::chord_type>("type"),
    event_field<&DecodedEvent::root>("root"),
    event_field<&DecodedEvent::bass>("bass"),
    event_field<&DecodedEvent::tensions>("tensions"),
};

struct EventKindFields {
    EventKind kind;
    ShortText word; // the document's "kind"
    std::span<const EventField> fields;
};

inline constexpr EventKindFields event_kinds[] = {
    {EventKind::note,       text_of("note"),       note_event_fields},
    {EventKind::bend,       text_of("bend"),       bend_event_fields},
    {EventKind::aftertouch, text_of("aftertouch"), aftertouch_event_fields},
    {EventKind::program,    text_of("program"),    program_event_fields},
    {EventKind::controller, text_of("controller"), controller_event_fields},
    {EventKind::tempo,      text_of("tempo"),      tempo_event_fields},
    {EventKind::bar,        text_of("bar"),        bar_event_fields},
    {EventKind::end_track,  text_of("end_track"),  end_track_event_fields},
    {EventKind::setting,    text_of("setting"),    setting_event_fields},
    {EventKind::chord,      text_of("chord"),      chord_event_fields},
    {EventKind::unknown,    text_of("unknown"),    {}},
};
// clang-format on

constexpr std::size_t event_kind_count = std::size(event_kinds);

constexpr const EventKindFields& kind_fields(EventKind kind) {
    return event_kinds[static_cast<std::size_t>(kind)];
}

// True when the table holds every kind at its place, unknown last.
consteval bool is_in_kind_order() {
    for (std::size_t i = 0; i < event_kind_count; ++i) {
        if (static_cast<std::size_t>(event_kinds[i].kind) != i) {
            return false;
        }
    }
    return event_kinds[event_kind_count - 1].kind == EventKind::unknown;
}

// True when the fields that an event may lack come after those that it
// always has.
consteval bool optional_fields_last() {
    for (const EventKindFields& kind : event_kinds) {
        bool optional_seen = false;
        for (const EventField& field : kind.fields) {
            if (optional_seen && field.presence == Presence::always) {
                return false;
            }
            optional_seen = optional_seen || field.presence != Presence::always;
        }
    }
    return true;
}

static_assert(is_in_kind_order(), "event_kinds in the order of EventKind");
static_assert(optional_fields_last(), "the fields an event may lack last");

} // namespace bsq
