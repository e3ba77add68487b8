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

namespace bsq {

// The members of DecodedEvent that a document shows.
enum class EventMember : std::uint8_t {
    time,
    note,
    velocity,
    length,
    bend,
    aftertouch,
    program,
    controller,
    value,
    bpm,
    meter,
    end_value,
    setting,
    chord_type,
    root,
    bass,
    tensions,
};

// A member's value, widened as its type has it.
constexpr std::int32_t member_value(const DecodedEvent& d, EventMember member) {
    switch (member) {
    case EventMember::time: return d.time;
    case EventMember::note: return d.note;
    case EventMember::velocity: return d.velocity;
    case EventMember::length: return d.length;
    case EventMember::bend: return d.bend;
    case EventMember::aftertouch: return d.aftertouch;
    case EventMember::program: return d.program;
    case EventMember::controller: return d.controller;
    case EventMember::value: return d.value;
    case EventMember::bpm: return d.bpm;
    case EventMember::meter: return d.meter;
    case EventMember::end_value: return d.end_value;
    case EventMember::setting: return d.setting;
    case EventMember::chord_type: return d.chord_type;
    case EventMember::root: return d.root;
    case EventMember::bass: return d.bass;
    case EventMember::tensions: return d.tensions;
    }
    return 0;
}

// When an event holds a field: always, or only when it is the setting of
// a keyboard part's program (kinds 15 and 16), whose word it carries.
enum class Presence : std::uint8_t { always, program_setting };

constexpr bool is_present(const DecodedEvent& d, Presence presence) {
    return presence == Presence::always || d.setting == setting_kbd1_program ||
           d.setting == setting_kbd2_program;
}

struct EventField {
    const char* json_name;
    EventMember member;
    bool is_signed; // written as a signed number ("%d"), else as unsigned
    Presence presence;
};

// clang-format off
inline constexpr EventField note_event_fields[] = {
    {"note",       EventMember::note,       false, Presence::always},
    {"velocity",   EventMember::velocity,   false, Presence::always},
    {"length",     EventMember::length,     false, Presence::always},
};
inline constexpr EventField bend_event_fields[] = {
    {"bend",       EventMember::bend,       true,  Presence::always},
};
inline constexpr EventField aftertouch_event_fields[] = {
    {"aftertouch", EventMember::aftertouch, true,  Presence::always},
};
inline constexpr EventField program_event_fields[] = {
    {"program",    EventMember::program,    false, Presence::always},
};
inline constexpr EventField controller_event_fields[] = {
    {"controller", EventMember::controller, false, Presence::always},
    {"value",      EventMember::value,      false, Presence::always},
};
inline constexpr EventField tempo_event_fields[] = {
    {"bpm",        EventMember::bpm,        true,  Presence::always},
};
inline constexpr EventField bar_event_fields[] = {
    {"bar",        EventMember::time,       false, Presence::always}, // the bar number from 0
    {"meter",      EventMember::meter,      false, Presence::always},
};
inline constexpr EventField end_track_event_fields[] = {
    {"end_value",  EventMember::end_value,  true,  Presence::always},
};
inline constexpr EventField setting_event_fields[] = {
    {"setting",    EventMember::setting,    false, Presence::always},
    {"value",      EventMember::value,      false, Presence::always},
    {"program",    EventMember::program,    false, Presence::program_setting},
};
inline constexpr EventField chord_event_fields[] = {
    {"type",       EventMember::chord_type, false, Presence::always},
    {"root",       EventMember::root,       false, Presence::always},
    {"bass",       EventMember::bass,       false, Presence::always},
    {"tensions",   EventMember::tensions,   false, Presence::always},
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

// True when each field is signed where its member's type is (with all its
// bits set, a signed member reads -1), and the fields that an event may lack
// come after those that it always has.
consteval bool fields_fit_members() {
    DecodedEvent ones;
    const auto set_all = [](auto& member) {
        member = static_cast<std::remove_reference_t<decltype(member)>>(~0U);
    };
    set_all(ones.time);
    set_all(ones.note);
    set_all(ones.velocity);
    set_all(ones.length);
    set_all(ones.bend);
    set_all(ones.aftertouch);
    set_all(ones.program);
    set_all(ones.controller);
    set_all(ones.value);
    set_all(ones.bpm);
    set_all(ones.meter);
    set_all(ones.end_value);
    set_all(ones.setting);
    set_all(ones.chord_type);
    set_all(ones.root);
    set_all(ones.bass);
    set_all(ones.tensions);
    for (const EventKindFields& kind : event_kinds) {
        bool optional_seen = false;
        for (const EventField& field : kind.fields) {
            if ((member_value(ones, field.member) < 0) != field.is_signed ||
                (optional_seen && field.presence == Presence::always)) {
                return false;
            }
            optional_seen = optional_seen || field.presence != Presence::always;
        }
    }
    return true;
}

static_assert(is_in_kind_order(), "event_kinds in the order of EventKind");
static_assert(fields_fit_members(), "each event field signed as its member");

} // namespace bsq
