#!/usr/bin/python3
"""Reads BSQ files with the Python parser compiled from docs/bsq.ksy, on the
kaitaistruct runtime of the Python that runs it (Debian's python3-kaitaistruct
for /usr/bin/python3), and holds what it reads against bsq2json's
document of the same file: the BSEQs, every parameter field's value, the
directory, every track's start and every event's bytes, kind and fields. A
file that bsq2json refuses must not parse either.

  ksy_check.py PARSER_DIR BSQ2JSON FILE...

With KSY_NAMES set to a names file, the parser is that of the description
with its names (bsq2json --ksy --names), and each named piece it reads must
be what the file's bytes hold, its value's name the names file's, and each
piece must read more than one value over the files.

Prints one line per fault and exits 1 when there is any; prints "ok: N
files" and exits 0 otherwise.
"""
import enum
import json
import os
import re
import subprocess
import sys

import kaitaistruct

EVENT_FIELDS = ["time", "note", "velocity", "length", "bend", "aftertouch", "program",
                "controller", "value", "bpm", "bar", "meter", "end_value", "setting", "type",
                "root", "bass", "tensions"]
EVERY_EVENT = ["offset", "at", "bytes", "kind", "clock", "text"]

faults = []


def check(where, got, want):
    # A field of an enum reads as the enum's member where the value has a
    # name, and as the number where it has none.
    got = got.value if isinstance(got, enum.Enum) else got
    if got != want:
        faults.append(f"{where}: the .ksy reads {got!r}, bsq2json {want!r}")


def document(bsq2json, path):
    done = subprocess.run([bsq2json, path], capture_output=True, check=False)
    if done.returncode == 1 and not done.stdout and done.stderr:
        return None
    if done.returncode != 0:
        faults.append(f"{path}: bsq2json exit {done.returncode}")
        return None
    return json.loads(done.stdout.decode("utf-8"))


def compare(bsq, path, doc):
    parsed = bsq.Bsq.from_file(path)
    check(f"{path}: bseqs", len(parsed.bseqs), len(doc["bseqs"]))
    # A field of the sequence that the file lacks is not set at all.
    check(f"{path}: directory", getattr(parsed, "directory", None), doc["directory"])
    for b in doc["bseqs"]:
        ks = parsed.bseqs[b["number"]]
        where = f"{path}: BSEQ {b['number']}"
        check(f"{where} name", list(ks.params.name), b["name_bytes"])
        for key, member in b["params"].items():
            if key in ("kbd1", "kbd2"):
                for field, value in member.items():
                    check(f"{where} {key}.{field}", getattr(getattr(ks.params, key), field),
                          value["value"])
            elif key == "track_control":
                for i, record in enumerate(member):
                    for field, value in record.items():
                        check(f"{where} track_control[{i}].{field}",
                              getattr(ks.params.track_control[i], field), value["value"])
            else:
                check(f"{where} {key}", getattr(ks.params, key), member["value"])
        check(f"{where} tempo bpm", ks.params.tempo_bpm, b["params"]["tempo"]["bpm"])
        check(f"{where} used", ks.used, b["used"])
        if b["used"] is None:
            check(f"{where} tracks", ks.tracks, None)
            continue
        listed = {t["slot"]: t for t in b["tracks"]}
        check(f"{where} tracks", len(ks.tracks), 17)
        for slot, track in enumerate(ks.tracks):
            t = listed.get(slot)
            at = f"{where} slot {slot}"
            check(f"{at} start", track.start, t["start"] if t else None)
            events, want = track.events or [], t["events"] if t else []
            check(f"{at} events", len(events), len(want))
            for ev, e in zip(events, want):
                here = f"{at} event {e['at']}"
                check(f"{here} bytes", [ev.b0, ev.b1, ev.b2, ev.b3], e["bytes"])
                check(f"{here} kind", ev.kind.name, e["kind"])
                for name in e:
                    if name not in EVENT_FIELDS and name not in EVERY_EVENT:
                        faults.append(f"{here}: bsq2json's {name} is no field of the test")
                for name in EVENT_FIELDS:
                    check(f"{here} {e['kind']} {name}", getattr(ev, name), e.get(name))


def named_pieces(names_file):
    """The pieces of a names file, read here on their own."""
    pieces = []
    with open(names_file, encoding="utf-8") as lines:
        for line in lines:
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            region, position, name, *values = words
            piece = {"region": region, "name": name,
                     "values": dict(v.split("=", 1) for v in values)}
            bits = re.fullmatch(r"(\d+)\.(\d+)(?:-(\d+))?", position)
            if bits:
                piece.update(offset=int(bits[1]), size=1, low=int(bits[2]),
                             high=int(bits[3] or bits[2]))
            else:
                first, _, last = position.partition("-")
                piece.update(offset=int(first), size=int(last or first) - int(first) + 1)
            pieces.append(piece)
    return pieces


def enum_id(text):
    """The identifier that the description gives a value's name (docs/ksy.md)."""
    words = re.sub(r"[^a-z0-9]+", "_", text.lower().replace("#", "_sharp")).strip("_")
    return "v" + words if not words or words[0].isdigit() else words


def piece_value(piece, data, base):
    value = int.from_bytes(data[base + piece["offset"]:base + piece["offset"] + piece["size"]],
                           "little")
    if "low" not in piece:
        return value
    return (value >> piece["low"]) & ((1 << (piece["high"] - piece["low"] + 1)) - 1)


def compare_named(bsq, path, pieces, seen):
    with open(path, "rb") as file:
        data = file.read()
    parsed = bsq.Bsq.from_file(path)

    def held(piece, record, base, where):
        got = getattr(record, piece["name"])
        want = piece_value(piece, data, base)
        text = piece["values"].get(str(want))
        if text is not None and (not isinstance(got, enum.Enum) or got.name != enum_id(text)):
            faults.append(f"{where} {piece['name']}: {got!r} is not named {text}")
        check(f"{where} {piece['name']}", got, want)
        seen.setdefault(piece["name"], set()).add(got.value if isinstance(got, enum.Enum) else got)

    for piece in pieces:
        if piece["region"] == "header":
            held(piece, parsed.header, 0, f"{path}: header")
        for i, b in enumerate(parsed.bseqs):
            block = 16 + 195 * i
            if piece["region"] == "params":
                held(piece, b.params, block, f"{path}: BSEQ {i}")
            elif piece["region"] == "control":
                for k, record in enumerate(b.params.track_control):
                    held(piece, record, block + 46 + 15 * k, f"{path}: BSEQ {i} record {k}")


def main():
    sys.path.insert(0, sys.argv[1])
    import bsq  # the parser compiled into PARSER_DIR
    bsq2json, paths = sys.argv[2], sys.argv[3:]
    names_file = os.environ.get("KSY_NAMES")
    pieces = named_pieces(names_file) if names_file else []
    seen = {}
    for path in paths:
        doc = document(bsq2json, path)
        if doc is not None:
            compare(bsq, path, doc)
            if pieces:
                compare_named(bsq, path, pieces, seen)
            continue
        try:
            bsq.Bsq.from_file(path)
            faults.append(f"{path}: bsq2json refuses it, the .ksy reads it")
        except (kaitaistruct.KaitaiStructError, EOFError):
            pass
    for piece in pieces:
        if len(seen.get(piece["name"], ())) < 2:
            faults.append(f"{piece['name']}: read as {sorted(seen.get(piece['name'], ()))} only")
    for text in faults[:20]:
        print(text)
    print(f"ok: {len(paths)} files" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


sys.exit(main())
