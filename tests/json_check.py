#!/usr/bin/python3
"""Reads bsq2json's documents, and the texts of the page's entry, with
Python's own json module and checks them against bsqlist's listing of the
same file.

  json_check.py agree BSQLIST BSQ2JSON FILE...   the events and tracks agree
  json_check.py parse BSQ2JSON FILE...           each document parses (a file
                                                 that is refused gives none)
  json_check.py schema BSQ2JSON SCHEMA FILE...   each document fits the schema
  json_check.py page DIVISION CHORDS_SLOT        the page entry's texts, on
                                                 standard input, agree with
                                                 its listing (see page())

Prints one line per fault and exits 1 when there is any; prints "ok" and
exits 0 otherwise.
"""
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
    of the listing, in its order, each right after its heading, and its
    bytes the track's event lines, each starting with the offset 4 bytes
    after the one before."""
    ok, listed = parsed(f"{name}: the listed tracks", listed_text)
    if not ok:
        return
    if not isinstance(listed, list) or len(listed) != len(tracks):
        fault(f"{name}: {len(tracks)} tracks listed, the entry tells {str(listed)[:80]}")
        return
    for i, (t, (bseq, track_name, events)) in enumerate(zip(listed, tracks)):
        where = f"{name}: BSEQ {bseq} {track_name}"
        if set(t) != {"bseq", "track", "name", "offset", "begin", "end"} or (
                t["bseq"], t["name"]) != (bseq, track_name) or not 0 <= t["track"] < 17:
            fault(f"{where}: the entry tells {t}")
            return
        heading = f"BSEQ {bseq}  Track {track_name}\n".encode()
        end = t["end"]
        if end is None:
            if i != len(listed) - 1:
                fault(f"{where}: no end, but not the last track")
                return
            end = len(listing)
        if listing[t["begin"] - len(heading):t["begin"]] != heading:
            fault(f"{where}: {t['begin']} is not after its heading")
            return
        lines = listing[t["begin"]:end].decode("latin-1").split("\n")
        if lines[-1] != "" and t["end"] is not None:
            fault(f"{where}: {t['end']} is not at the end of a line")
            return
        lines = lines[:-1] if lines[-1] == "" else lines
        if len(lines) != len(events) or any(
                not line.startswith(f"{t['offset'] + 4 * k:04X}: ") or line[line.index(":") + 2:] != text
                for k, (line, (offset, text)) in enumerate(zip(lines, events))):
            fault(f"{where}: its bytes {t['begin']} to {end} are not its {len(events)} event lines")
            return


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


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "agree":
        for path in args[2:]:
            agree(args[0], args[1], path)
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
    for text in faults[:20]:
        print(text)
    print("ok" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


sys.exit(main())
