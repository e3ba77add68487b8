#!/usr/bin/python3
"""Reads bsq2json's documents, and the texts of the page's entry, with
Python's own json module and checks them against bsqlist's listing of the
same file and against the file's bytes.

  json_check.py agree BSQLIST BSQ2JSON FILE...   the events and tracks agree
  json_check.py params BSQLIST BSQ2JSON FILE...  each parameter block's values
                                                 are the file's bytes, its
                                                 texts the listing's
  json_check.py events BSQ2JSON FILE...          each event's kind and fields are
                                                 what its bytes hold
  json_check.py clock BSQ2JSON BSQ2MID FILE...   each event's bar and tick are
                                                 where bsq2mid's file, as
                                                 midicsv reads it, places it
  json_check.py parse BSQ2JSON FILE...           each document parses (a file
                                                 that is refused gives none)
  json_check.py schema BSQ2JSON SCHEMA FILE...   each document fits the schema
  json_check.py page DIVISION CHORDS_SLOT        the page entry's texts, on
                                                 standard input, agree with
                                                 its listing (see page())

Prints one line per fault and exits 1 when there is any; prints "ok" and
exits 0 otherwise.
"""
import csv
import json
import re
import subprocess
import sys

faults = []


def fault(text):
    faults.append(text)


def run(args, refusal_allowed=False):
    done = subprocess.run(args, capture_output=True, check=False)
    if done.returncode == 1 and refusal_allowed and not done.stdout and done.stderr:
        return None
    if done.returncode != 0:
        fault(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return done.stdout


def document(bsq2json, path, refusal_allowed=False):
    out = run([bsq2json, path], refusal_allowed)
    if out is None:
        return None
    try:
        return json.loads(out.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        fault(f"{path}: does not parse: {error}")
        return None


HEADING = re.compile(r"^BSEQ (\d)  Track (.*)$")
UNUSED = re.compile(r"^BSEQ (\d) not used$")
EVENT = re.compile(r"^([0-9A-F]{4,}): (.*)$")


def listed_tracks(listing):
    """The listing's track part: (bseq, track name, [(offset, text)]) in
    order, and the BSEQs it calls not used."""
    lines = listing.split("\n")
    tracks, unused = [], set()
    table = next((i for i, line in enumerate(lines) if line.startswith("      KBD")), None)
    if table is None:  # a file that ends before its directory
        return tracks, unused
    for line in lines[table + 11:]:
        if m := HEADING.match(line):
            tracks.append((int(m[1]), m[2], []))
        elif m := UNUSED.match(line):
            unused.add(int(m[1]))
        elif m := EVENT.match(line):
            tracks[-1][2].append((int(m[1], 16), m[2]))
        elif line:
            fault(f"listing line not understood: {line!r}")
    return tracks, unused


def agree(bsqlist, bsq2json, path):
    doc = document(bsq2json, path)
    if doc is None:
        return
    listing = run([bsqlist, path]).decode("latin-1")
    tracks, unused = listed_tracks(listing)
    got = [(b["number"], t["name"], [(e["offset"], e["text"]) for e in t["events"]])
           for b in doc["bseqs"] for t in b["tracks"]]
    if got != tracks:
        for want, have in zip(tracks, got):
            if want != have:
                fault(f"{path}: listing has {want[:2]}, {want[2][:3]}...; document {have[:2]}, {have[2][:3]}...")
                break
        if len(got) != len(tracks):
            fault(f"{path}: {len(tracks)} tracks listed, {len(got)} in the document")
    has_table = "\n      KBD" in listing
    if doc["truncated"] == has_table or (doc["directory"] is None) == has_table:
        fault(f"{path}: truncated is {doc['truncated']}, but the listing {'has' if has_table else 'lacks'} its table")
    if len(doc["bseqs"]) != listing.count("\nEFFECT PARAMETERS (not visible)\n"):
        fault(f"{path}: {len(doc['bseqs'])} BSEQs, but another number of parameter listings")
    for b in doc["bseqs"]:
        if b["used"] != ((b["number"] not in unused) if has_table else None):
            fault(f"{path}: BSEQ {b['number']} used is {b['used']}")
        name_bytes = bytes(b["name_bytes"])
        if b["name"] != name_bytes.decode("latin-1"):
            fault(f"{path}: BSEQ {b['number']} name {b['name']!r} is not its bytes")
        shown = name_bytes.split(b"\0")[0].decode("latin-1")
        if b["title"] != (shown.rstrip(" ") or f"BSEQ {b['number']}"):
            fault(f"{path}: BSEQ {b['number']} title {b['title']!r} is not its name {shown!r}")
        if f"\nBSEQ{b['number']} {shown:>10.10}\n" not in listing:
            fault(f"{path}: BSEQ {b['number']} heading with {shown!r} not in the listing")
        for t in b["tracks"]:
            for e in t["events"]:
                if e["offset"] % 4 != t["start"] % 4 or len(e["bytes"]) != 4:
                    fault(f"{path}: event at {e['offset']} misplaced")


def parsed(where, text):
    """The JSON value of `text`, and whether it parsed."""
    try:
        return True, json.loads(text.decode("utf-8"))
    except (UnicodeDecodeError, json.JSONDecodeError) as error:
        fault(f"{where}: does not parse: {error}")
        return False, None


def page_roll(where, roll, offsets, division, chords_slot):
    """A roll of the page: its notes and marks stand on events that the
    listing shows in the BSEQ's tracks, each note on the channel of its
    track, CHORDS in its slot, and each bar as long as the meter standing at
    its start makes it at `division` ticks to a quarter."""
    if not isinstance(roll, dict) or set(roll) != {"end", "bars", "tracks", "notes", "marks"}:
        fault(f"{where}: the roll is {str(roll)[:60]}")
        return
    channels = {t["slot"]: t["channel"] for t in roll["tracks"]}
    chords = [t["slot"] for t in roll["tracks"] if t["name"] == "CHORDS"]
    if chords not in ([], [chords_slot]) or (chords_slot in channels) != (chords != []):
        fault(f"{where}: CHORDS is not slot {chords_slot}: {roll['tracks']}")
    for slot, channel, _, _, start, end, offset in roll["notes"]:
        if channels.get(slot) != channel or offset not in offsets or not start <= end <= roll["end"]:
            fault(f"{where}: note {[slot, channel, start, end, offset]} not in its track or its listing")
            break
    for mark in roll["marks"]:
        if mark["offset"] != 0 and mark["offset"] not in offsets:
            fault(f"{where}: {mark} not in the listing")
            break
    meters = [(m["tick"], m["value"]) for m in roll["marks"] if m["kind"] == "meter"]
    bars = roll["bars"]
    if bars[:1] != [0] or not meters or meters[0][0] != 0:
        fault(f"{where}: bars {bars[:4]}, meters {meters[:4]} do not start at 0")
        return
    for start, following in zip(bars, bars[1:]):
        meter = [value for tick, value in meters if tick <= start][-1]
        if following - start != 4 * division * (meter >> 8) // (meter & 255):
            fault(f"{where}: the bar at {start} in {meter >> 8}/{meter & 255} ends at {following}")
            break


def page_listed(name, listing, tracks, listed_text):
    """The page entry's tracks of the listing: one for each track heading
    of the listing, in its order, each right after its heading in the frame
    (the listing less its event lines), with as many event lines as the
    listing has there, each starting with the offset 4 bytes after the one
    before."""
    ok, listed = parsed(f"{name}: the listed tracks", listed_text)
    if not ok:
        return
    if not isinstance(listed, list) or len(listed) != len(tracks):
        fault(f"{name}: {len(tracks)} tracks listed, the entry tells {str(listed)[:80]}")
        return
    lines_before = 0  # the bytes of the event lines before the track's
    for t, (bseq, track_name, events) in zip(listed, tracks):
        where = f"{name}: BSEQ {bseq} {track_name}"
        if set(t) != {"bseq", "track", "name", "offset", "at", "count"} or (
                t["bseq"], t["name"]) != (bseq, track_name) or not 0 <= t["track"] < 17:
            fault(f"{where}: the entry tells {t}")
            return
        heading = f"BSEQ {bseq}  Track {track_name}\n".encode()
        begin = t["at"] + lines_before
        if listing[begin - len(heading):begin] != heading:
            fault(f"{where}: {t['at']} is not after its heading in the frame")
            return
        lines = listing[begin:].decode("latin-1").split("\n")[:t["count"]]
        if t["count"] != len(events) or any(
                not line.startswith(f"{t['offset'] + 4 * k:04X}: ") or line[line.index(":") + 2:] != text
                for k, (line, (offset, text)) in enumerate(zip(lines, events))):
            fault(f"{where}: its {t['count']} lines from byte {begin} are not its {len(events)} event lines")
            return
        lines_before += sum(len(line) + 1 for line in lines)


def page_file(name, known, listing, bseqs_text, rolls, listed_text, division, chords_slot):
    """The texts of the page's entry for one file: the list of BSEQs calls
    used those that the listing's directory shows used (and those `known`,
    when given), there is a roll for each of them and for no other, and the
    listed tracks stand where the listing has them."""
    tracks, unused = listed_tracks(listing.decode("latin-1"))
    page_listed(name, listing, tracks, listed_text)
    has_table = b"\n      KBD" in listing
    ok, bseqs = parsed(f"{name}: the BSEQs", bseqs_text)
    if not ok:
        return
    if not isinstance(bseqs, list) or [b.get("number") for b in bseqs] != list(range(10)) or any(
            set(b) != {"number", "name", "used"} or not isinstance(b["name"], str)
            or not isinstance(b["used"], bool) for b in bseqs):
        fault(f"{name}: the BSEQs are {str(bseqs)[:80]}")
        return
    used = {b["number"] for b in bseqs if b["used"]}
    listed = set(range(10)) - unused if has_table else set()
    if used != listed:
        fault(f"{name}: used {sorted(used)}, the listing's directory {sorted(listed)}")
    if known is not None and used != set(known):
        fault(f"{name}: used {sorted(used)}, the file's {sorted(known)}")
    offsets = {}
    for bseq, _, events in tracks:
        offsets.setdefault(bseq, set()).update(offset for offset, _ in events)
    for n, text in enumerate(rolls):
        ok, roll = parsed(f"{name}: BSEQ {n}", text)
        if ok and (roll is None) == (n in used):
            fault(f"{name}: BSEQ {n} has {'no' if roll is None else 'a'} roll")
        elif ok and roll is not None:
            page_roll(f"{name}: BSEQ {n}", roll, offsets.get(n, set()), division, chords_slot)


def page(division, chords_slot):
    """Reads, from standard input, for each file that the page's entry
    opened: a line "NAME USED", USED the BSEQs known to be used as a JSON
    list or "-", then the entry's listing, its list of BSEQs, its rolls of
    BSEQs 0 to 9 and its listed tracks, each text as a line with its length
    and then its bytes."""
    stream = sys.stdin.buffer

    def text():
        return stream.read(int(stream.readline()))

    while header := stream.readline():
        name, known = header.decode().split(" ", 1)
        listing, bseqs = text(), text()
        rolls = [text() for _ in range(10)]
        listed = text()
        page_file(name, None if known.strip() == "-" else json.loads(known), listing, bseqs, rolls,
                  listed, division, chords_slot)


# The fields of a parameter block as docs/format.md lays them out, in the
# document's order: (name, offset, width, signed, bit or None).
PARAMS_BEFORE_KBD = [
    ("arrangement", 10, 2, False, None),
    ("style", 12, 2, False, None),
    ("variation", 14, 2, True, None),
    ("tempo", 16, 1, False, None),
    ("keyboard_assign", 17, 1, False, None),
    ("chord_flags", 18, 1, False, None),
    ("chord_scan_low", 18, 1, False, 0),
    ("chord_scan_high", 18, 1, False, 1),
    ("bass_inversion", 18, 1, False, 2),
    ("chord_hold", 18, 1, False, 3),
    ("chord_latch", 18, 1, False, 4),
]
PARAMS_AFTER_KBD = [
    ("keyboard_track_on", 25, 1, False, None),
    ("control_track_on", 26, 1, False, None),
    ("chord_track_on", 27, 1, False, None),
    ("auto_tempo", 28, 1, False, None),
    ("beat", 29, 1, False, None),
    ("splitpoint", 30, 1, False, None),
    ("transpose", 31, 1, True, None),
    ("dynamic_velocity", 32, 1, False, None),  # the whole byte; shown is bit 0
    ("next_bsq", 44, 1, False, None),
    ("auto_start", 45, 1, False, None),
]
KBD_PART = [("program", 0, 2, False, None), ("octave", 2, 1, True, None)]
KBD_PARTS = [("kbd1", 19), ("kbd2", 22)]
TRACK_CONTROL = [
    ("program", 0, 2, False, None),
    ("volume", 2, 1, False, None),
    ("pan", 3, 1, False, None),
    ("send_levels", 4, 1, False, None),
    ("track_status", 5, 1, False, None),
    ("bendrange", 6, 1, False, None),
    ("transpose", 7, 1, True, None),
    ("detune", 8, 1, False, None),
    ("protect", 9, 1, False, None),
    ("channel", 10, 1, False, None),
    ("velocity_low", 11, 1, False, None),
    ("velocity_high", 12, 1, False, None),
    ("key_low", 13, 1, False, None),
    ("key_high", 14, 1, False, None),
]

# The listing of a parameter block, line by line, with the fields' texts in
# braces (the keyboard parts' as kbd1_program and so on); then eight times
# the track control lines.
PARAMS_LINES = [
    "Arrangement {arrangement}  Style {style} Variation {variation}",
    "Tempo {tempo}  Keyboardassign {keyboard_assign}",
    "Chord scan low: {chord_scan_low}  Chord scan high: {chord_scan_high} Bass Inversion: {bass_inversion}",
    "Chord hold: {chord_hold}  Chord latch: {chord_latch}",
    "KBD1   Program: {kbd1_program}  Octave: {kbd1_octave}",
    "KBD2   Program: {kbd2_program}  Octave: {kbd2_octave}",
    "TRACK STATUS  Keyboard:{keyboard_track_on}  Control:{control_track_on} Chord:{chord_track_on}",
    "AutoTempo:{auto_tempo}  Beat:{beat} Splitpoint:{splitpoint}",
    "Transpose:{transpose} DynamicVelocity:{dynamic_velocity}",
    "Next BSQ: {next_bsq}  AutoStart:{auto_start}",
]
TRACK_CONTROL_LINES = [
    "TRACK {track} CONTROL DATA",
    "Program:{program}  Volume:{volume} Pan:{pan} CD SendLevel:{send_levels} Track Status:{track_status}",
    "Bendrange:{bendrange} Transpose:{transpose} Detune:{detune} Protect:{protect}",
    "Channel:{channel} Velocity:{velocity_low}-{velocity_high} Keys:{key_low}-{key_high}",
]


def stored(data, at, width, signed, bit):
    value = data[at] | (data[at + 1] << 8 if width == 2 else 0)
    if bit is not None:
        return value >> bit & 1
    if signed and value >= 1 << (8 * width - 1):
        value -= 1 << (8 * width)
    return value


# The fields that read some bits of a whole byte, as the value holds it:
# the bits they read, their "mask" (docs/format.md).
PART_BYTE_MASKS = {"dynamic_velocity": 0x01, "track_status": 0x07}


def place_of(name, offset, width, bit):
    """The members of a field's place that docs/format.md gives it, at file
    offset `offset`: its offset, its size and the bits it reads where it
    reads only some; chord_flags its offset alone."""
    if name == "chord_flags":
        return {"offset": offset}
    if bit is not None:
        return {"offset": offset, "size": 1, "mask": 1 << bit}
    if name in PART_BYTE_MASKS:
        return {"offset": offset, "size": 1, "mask": PART_BYTE_MASKS[name]}
    return {"offset": offset, "size": width}


def check_record(path, where, obj, fields, data, start, texts, prefix=""):
    """Each field's value the bytes at its offset from start, its place
    that offset; collects the fields' texts under prefix + name."""
    for name, offset, width, signed, bit in fields:
        member = obj[name]
        want = stored(data, start + offset, width, signed, bit)
        if member["value"] != want:
            fault(f"{path}: {where}.{name} is {member['value']}, its bytes hold {want}")
        place = place_of(name, start + offset, width, bit)
        have = {key: member[key] for key in place if key in member}
        if have != place:
            fault(f"{path}: {where}.{name} lies at {have}, not at {place}")
        described = [key for key in member if key not in place]
        if name == "chord_flags":
            if described != ["value"]:
                fault(f"{path}: {where}.chord_flags has {list(member)}")
        elif name == "tempo" and not prefix and (described != ["value", "text", "bpm"]
                                                  or member["bpm"] != want + 30):
            fault(f"{path}: {where}.tempo is {member}, not its value, text and BPM {want + 30}")
        elif name != "tempo" and described != ["value", "text"]:
            fault(f"{path}: {where}.{name} has {list(member)}")
        else:
            texts[prefix + name] = member["text"]
        if list(member)[len(described):] != list(place):
            fault(f"{path}: {where}.{name} has {list(member)}, its place not after the rest")


def members_are(path, where, obj, names):
    if list(obj) != names:
        fault(f"{path}: {where} has the members {list(obj)}, not {names}")
        return False
    return True


class Unknown(dict):
    """A field's text that could not be read fills its place with '?'."""
    def __missing__(self, key):
        return "?"


def check_params(bsqlist, bsq2json, path):
    doc = document(bsq2json, path)
    if doc is None:
        return
    with open(path, "rb") as f:
        data = f.read()
    listing = run([bsqlist, path]).decode("latin-1").split("\n")
    names = [f[0] for f in PARAMS_BEFORE_KBD] + [k for k, _ in KBD_PARTS] + \
        [f[0] for f in PARAMS_AFTER_KBD] + ["track_control"]
    for b in doc["bseqs"]:
        n, params = b["number"], b["params"]
        start = 16 + 195 * n
        where = f"BSEQ {n} params"
        if not members_are(path, where, params, names) or len(params["track_control"]) != 8:
            continue
        texts = Unknown()
        check_record(path, where, params, PARAMS_BEFORE_KBD + PARAMS_AFTER_KBD, data, start, texts)
        for key, offset in KBD_PARTS:
            if members_are(path, f"{where}.{key}", params[key], [f[0] for f in KBD_PART]):
                check_record(path, f"{where}.{key}", params[key], KBD_PART, data, start + offset,
                             texts, key + "_")
        expected = [line.format_map(texts) for line in PARAMS_LINES]
        for i, record in enumerate(params["track_control"]):
            record_where = f"{where}.track_control[{i}]"
            record_texts = Unknown(track=i + 1)
            if members_are(path, record_where, record, [f[0] for f in TRACK_CONTROL]):
                check_record(path, record_where, record, TRACK_CONTROL, data,
                             start + 46 + 15 * i, record_texts)
            expected += [line.format_map(record_texts) for line in TRACK_CONTROL_LINES]
        heading = f"BSEQ{n} {b['name'].split(chr(0))[0]:>10.10}"
        if heading not in listing:
            fault(f"{path}: the listing has no heading {heading!r}")
            continue
        at = listing.index(heading) + 1
        for want, have in zip(expected, listing[at:at + len(expected)]):
            if want != have:
                fault(f"{path}: BSEQ {n}: the document's texts make {want!r}, the listing has {have!r}")


def signed16(value):
    value &= 0xFFFF
    return value - 0x10000 if value >= 0x8000 else value


def event_fields(b, track):
    """The kind and the fields, in order, that docs/format.md gives an event
    of bytes b on track index `track`."""
    b0, b1, b2, b3 = b
    time = b0 | (b1 & 1) << 8
    event_class, word = b1 >> 6, b2 | b3 << 8
    if event_class <= 1:
        selector = b1 >> 1
        if selector == 8:
            raw = signed16(b3 * 128 + b2)
            return "bend", time, [("bend", raw & 0x1FFF if raw >= 8192 else (raw & 0x1FFF) - 8192)]
        if selector == 16:
            return "aftertouch", time, [("aftertouch", signed16(word))]
        if selector == 24:
            return "program", time, [("program", word)]
        if selector == 32 and b2 == 107:
            return "tempo", time, [("bpm", b3 + 30)]
        if selector == 32:
            return "controller", time, [("controller", b2), ("value", b3)]
        if selector == 48:
            return "bar", time, [("bar", time), ("meter", b3 & 0x3F)]
        if selector == 56:
            return "end_track", time, [("end_value", signed16(word))]
        return "unknown", time, []
    if event_class == 2 and track == 1:
        kind = b1 >> 1 & 0x1F
        if kind >= 19:
            return "unknown", time, []
        fields = [("setting", kind), ("value", b2)]
        return "setting", time, fields + ([("program", word)] if kind in (15, 16) else [])
    if event_class == 3 and track == 2:
        return "chord", time, [("type", b1 >> 1 & 0x1F), ("root", b2 & 15), ("bass", b2 >> 4),
                               ("tensions", b3 & 0x7F)]
    return "note", time, [("note", b3 >> 1), ("velocity", b1 & 0x7E), ("length", b2 | (b3 & 1) << 8)]


def meter_of_code(code):
    """The time signature of a code as (numerator, denominator), or None."""
    numerator = (code & 15) + 1
    if 0x10 <= code <= 0x18:
        return numerator, 4
    if 0x20 <= code <= 0x3F:
        return numerator, 8 if code < 0x30 else 16
    return None


def bar_starts(bseq):
    """Where each bar 0..511 of a BSEQ of the document starts, and the end of
    the last, by docs/format.md's clock: a bar's meter is the first that a
    BAR event of its tracks (slot order, then file order) names for it."""
    named = {}
    for t in bseq["tracks"]:
        for e in t["events"]:
            if e["kind"] == "bar" and meter_of_code(e["meter"]):
                named.setdefault(e["bar"], meter_of_code(e["meter"]))
    meter = meter_of_code(bseq["params"]["beat"]["value"]) or (4, 4)
    starts = [0]
    for bar in range(512):
        meter = named.get(bar, meter)
        starts.append(starts[-1] + 4 * 96 * meter[0] // meter[1])
    return starts


def event_clocks(bseq, track):
    """Each event's {"bar", "tick"} on a track: a BAR event starts its bar
    for itself and the events after it; an event's tick is its bar's start
    plus its time field, TIE (510) the bar's start."""
    starts, bar, clocks = bar_starts(bseq), 0, []
    for e in track["events"]:
        if e["kind"] == "bar":
            bar = e["bar"]
        offset = 0 if e["kind"] == "bar" or e["time"] == 510 else e["time"]
        clocks.append({"bar": bar, "tick": starts[bar] + offset})
    return clocks


def check_events(bsq2json, path):
    doc = document(bsq2json, path)
    if doc is None:
        return
    for b in doc["bseqs"]:
        for t in b["tracks"]:
            for e, clock in zip(t["events"], event_clocks(b, t)):
                kind, time, fields = event_fields(e["bytes"], t["slot"])
                want = {"offset": e["offset"], "at": f"{e['offset']:04X}", "bytes": e["bytes"],
                        "kind": kind, "time": time}
                want.update(fields)
                want["clock"] = clock
                want["text"] = e["text"]
                if list(e.items()) != list(want.items()):
                    fault(f"{path}: event at {e['offset']} is {e}, its bytes make {want}")


def midi_records(bsq2mid, path, bseq):
    """midicsv's records of bsq2mid's file of a BSEQ, each as a list of its
    fields, the track and the tick as numbers: of every track (-a), so
    that each note the document holds has its note-on."""
    mid = run([bsq2mid, "-a", "-b", str(bseq), "-o", "-", path])
    done = subprocess.run(["midicsv"], input=mid, capture_output=True, check=False)
    if done.returncode != 0:
        fault(f"{path}: BSEQ {bseq}: midicsv: {done.stderr.decode(errors='replace')}")
        return []
    rows = csv.reader(done.stdout.decode("latin-1").splitlines(), skipinitialspace=True)
    return [[int(row[0]), int(row[1])] + row[2:] for row in rows]


def midi_bar_starts(where, records):
    """Where each bar 0..511 starts by the time signatures of the conductor
    track, each at a bar's start; bars go on in the meter before them."""
    division = next(int(r[5]) for r in records if r[2] == "Header")
    meters = {r[1]: (int(r[3]), 2 ** int(r[4])) for r in records
              if r[0] == 1 and r[2] == "Time_signature"}
    starts, meter = [0], meters.get(0)
    for _ in range(512):
        meter = meters.pop(starts[-1], meter)
        starts.append(starts[-1] + 4 * division * meter[0] // meter[1])
    if meters:
        fault(f"{where}: time signatures at {sorted(meters)} start no bar")
    return starts


def slot_chunk_name(track):
    return f"{track['name']} {track['slot']}" if 3 <= track["slot"] <= 7 else track["name"]


def check_clock(bsq2json, bsq2mid, path):
    """Each event's clock in the document against bsq2mid's file of its BSEQ:
    its bar is the one that the time signatures make to start where the
    event's tick less its time field lies (its tick, for a BAR and a TIE
    position), and the notes, tempos, settings and chords stand at the
    ticks of the file's note-ons, tempos, texts and markers. A note at TIE
    that has no note-on there goes on with a note held to its bar's start."""
    doc = document(bsq2json, path)
    if doc is None:
        return
    for b in doc["bseqs"]:
        if not b["used"]:
            continue
        where = f"{path}: BSEQ {b['number']}"
        records = midi_records(bsq2mid, path, b["number"])
        if not records:
            continue
        starts = midi_bar_starts(where, records)
        title = next(r[3] for r in records if r[0] == 1 and r[2] == "Title_t")
        if b["title"].isprintable() and b["title"].isascii() and "\\" not in b["title"] \
                and title != b["title"]:
            fault(f"{where}: title {b['title']!r}, the MIDI file's {title!r}")
        chunks = {}
        for r in records:
            if r[2] == "Title_t":
                chunks[r[0]] = r[3]
        on = {}  # (chunk name, tick, pitch) -> how many note-ons
        conductor = {"Tempo": [], "Text_t": [], "Marker_t": []}
        for r in records:
            if r[2] == "Note_on_c" and int(r[5]) > 0 and chunks[r[0]] != "CHORDS":
                key = (chunks[r[0]], r[1], int(r[4]))
                on[key] = on.get(key, 0) + 1
            elif r[0] == 1 and r[2] in conductor:
                conductor[r[2]].append(r[1])
        made = {"Tempo": [0], "Text_t": [], "Marker_t": []}  # the BSEQ's tempo at 0
        for t in b["tracks"]:
            for e in t["events"]:
                bar, tick = e["clock"]["bar"], e["clock"]["tick"]
                from_start = 0 if e["kind"] == "bar" or e["time"] == 510 else e["time"]
                if tick - from_start != starts[bar]:
                    fault(f"{where}: event at {e['at']} at tick {tick} in bar {bar}, which starts at {starts[bar]}")
                kind = {"tempo": "Tempo", "setting": "Text_t", "chord": "Marker_t"}.get(e["kind"])
                if kind:
                    made[kind].append(tick)
                if e["kind"] == "note" and (t["slot"] == 0 or 3 <= t["slot"] <= 15):
                    key = (slot_chunk_name(t), tick, e["note"])
                    if on.get(key, 0) > 0:
                        on[key] -= 1
                    elif e["time"] != 510:
                        fault(f"{where}: note at {e['at']} at tick {tick}: no note-on there")
        left = sorted(key for key, count in on.items() for _ in range(count))
        if left:
            fault(f"{where}: note-ons of no note event: {left[:5]}")
        for kind, ticks in made.items():
            if sorted(ticks) != sorted(conductor[kind]):
                fault(f"{where}: {kind} at {sorted(ticks)[:8]}, the MIDI file's at {sorted(conductor[kind])[:8]}")


def check_schema_holds_members(schema, path, doc):
    """The schema refuses the document with any one of the members of 1.1
    missing or malformed."""
    import copy
    import jsonschema
    validator = jsonschema.Draft202012Validator(schema)
    used = [b for b in doc["bseqs"] if b["tracks"] and b["tracks"][0]["events"]]
    if not used:
        return
    changes = {
        "no title": lambda d: d["bseqs"][0].pop("title"),
        "no tempo bpm": lambda d: d["bseqs"][0]["params"]["tempo"].pop("bpm"),
        "no at": lambda d: d["bseqs"][used[0]["number"]]["tracks"][0]["events"][0].pop("at"),
        "at in lower case": lambda d: d["bseqs"][used[0]["number"]]["tracks"][0]["events"][0]
        .update(at="09a4"),
        "no clock": lambda d: d["bseqs"][used[0]["number"]]["tracks"][0]["events"][0].pop("clock"),
        "no tick": lambda d: d["bseqs"][used[0]["number"]]["tracks"][0]["events"][0]["clock"]
        .pop("tick"),
        "no not_interpreted": lambda d: d["bseqs"][0].pop("not_interpreted"),
        "no end": lambda d: d["bseqs"][used[0]["number"]]["tracks"][0].pop("end"),
        "no offset": lambda d: d["bseqs"][0]["params"]["tempo"].pop("offset"),
        "no mask": lambda d: d["bseqs"][0]["params"]["track_control"][0]["track_status"]
        .pop("mask"),
        "a size of chord_flags": lambda d: d["bseqs"][0]["params"]["chord_flags"].update(size=1),
        "a named piece not named": lambda d: d["bseqs"][0]["params"].update(
            fill_in={"value": 1, "offset": 54, "size": 1}),
    }
    for what, change in changes.items():
        changed = copy.deepcopy(doc)
        change(changed)
        if validator.is_valid(changed):
            fault(f"{path}: the schema takes the document with {what}")


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "agree":
        for path in args[2:]:
            agree(args[0], args[1], path)
    elif mode == "params":
        for path in args[2:]:
            check_params(args[0], args[1], path)
    elif mode == "events":
        for path in args[1:]:
            check_events(args[0], path)
    elif mode == "clock":
        for path in args[2:]:
            check_clock(args[0], args[1], path)
    elif mode == "parse":
        for path in args[1:]:
            document(args[0], path, refusal_allowed=True)
    elif mode == "page":
        page(int(args[0]), int(args[1]))
    elif mode == "schema":
        import jsonschema
        with open(args[1], encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        for path in args[2:]:
            doc = document(args[0], path)
            if doc is not None:
                for error in jsonschema.Draft202012Validator(schema).iter_errors(doc):
                    fault(f"{path}: {error.json_path}: {error.message}")
                check_schema_holds_members(schema, path, doc)
    for text in faults[:20]:
        print(text)
    print("ok" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


sys.exit(main())
