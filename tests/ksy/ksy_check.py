#!/usr/bin/python3
"""Reads BSQ files with the Python parser compiled from docs/bsq.ksy, on the
kaitaistruct runtime of the Python that runs it (Debian's python3-kaitaistruct
for /usr/bin/python3), and holds what it reads against bsq2json's
document of the same file: the BSEQs, every parameter field's value, the
directory, every track's start and every event's bytes, kind and fields. A
file that bsq2json refuses must not parse either.

  ksy_check.py PARSER_DIR BSQ2JSON FILE...

Prints one line per fault and exits 1 when there is any; prints "ok: N
files" and exits 0 otherwise.
"""
import enum
import json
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


def main():
    sys.path.insert(0, sys.argv[1])
    import bsq  # the parser compiled into PARSER_DIR
    bsq2json, paths = sys.argv[2], sys.argv[3:]
    for path in paths:
        doc = document(bsq2json, path)
        if doc is not None:
            compare(bsq, path, doc)
            continue
        try:
            bsq.Bsq.from_file(path)
            faults.append(f"{path}: bsq2json refuses it, the .ksy reads it")
        except (kaitaistruct.KaitaiStructError, EOFError):
            pass
    for text in faults[:20]:
        print(text)
    print(f"ok: {len(paths)} files" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


sys.exit(main())
