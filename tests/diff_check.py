#!/usr/bin/python3
"""Reads bsqdiff's JSON documents with Python's own json module, checks them
against their schema with python3-jsonschema, and holds every difference
against bsq2json's documents of the two files and against their bytes.

  diff_check.py BSQDIFF BSQ2JSON SCHEMA OLD NEW [OLD NEW ...]

For each pair of files:
  - each name, field, directory word and header byte is, on each side,
    what bsq2json's document of that file holds at the difference's "path",
    and its bytes are the file's bytes at its offset;
  - each event, on each side, is the event at its "path" in that file's
    document (offset, bytes, kind, text); a changed event's "fields" are
    the fields in which the two documents' events differ;
  - each event's "slot_path" is its "path" with the track's slot in place
    of its index among the document's tracks;
  - a changed event of two kinds has no "fields";
  - the removed, inserted and changed events of each track, made on OLD's
    events, give NEW's, and a track that no difference names has the same
    events in both; a BSEQ or track of NEW that the summary tells as moved
    or copied has the events (and a BSEQ the parameter block) of the one of
    OLD that it names;
  - a field of the parameter blocks that no difference names has the same
    value in both documents, or the same text where a run of its block's
    bytes differs (a bit of its byte that it does not read).

Prints one line per fault and exits 1 when there is any; prints "ok" and
exits 0 otherwise.
"""
import json
import subprocess
import sys

import jsonschema

faults = []



def settings(record):
    """A parameter block's values and texts, without the places of its
    fields in the file (which differ from one BSEQ to the next)."""
    if isinstance(record, list):
        return [settings(r) for r in record]
    if isinstance(record, dict):
        return {k: settings(v) for k, v in record.items() if k not in ("offset", "size", "mask")}
    return record

def fault(text):
    faults.append(text)


def run(args, statuses):
    done = subprocess.run(args, capture_output=True, check=False)
    if done.returncode not in statuses or done.stderr:
        fault(f"{' '.join(args)}: exit {done.returncode}: {done.stderr.decode(errors='replace')}")
    return json.loads(done.stdout.decode("utf-8"))


def get(doc, path):
    for step in path:
        doc = doc[step]
    return doc


def fields_of(event):
    """An event object's decoded fields: its numbers but its offset (a BAR's
    time field is its "bar"; the time is not told twice)."""
    names = [k for k, v in event.items() if isinstance(v, int) and not isinstance(v, bool)]
    names = [k for k in names if k != "offset" and not (event["kind"] == "bar" and k == "time")]
    return names


def check_side(where, part, side, doc, data):
    if part["part"] == "bytes":
        if data[side["offset"]:side["offset"] + len(side["bytes"])] != bytes(side["bytes"]):
            fault(f"{where}: bytes are not the file's")
        if "path" in part:
            at = part["path"][1]
            if get(doc, ["header"])[at:at + len(side["bytes"])] != side["bytes"]:
                fault(f"{where}: not the document's header bytes")
        return
    if part["part"] == "event":
        event = get(doc, side["path"])
        for key in ("offset", "bytes", "kind", "text"):
            if event[key] != side[key]:
                fault(f"{where}: {key} {side[key]!r}, the document's {event[key]!r}")
        slot_path = side["path"][:3] + [part["slot"]] + side["path"][4:]
        if side["slot_path"] != slot_path:
            fault(f"{where}: slot_path {side['slot_path']}, not {slot_path}")
        return
    if part["part"] == "name":
        name_bytes = get(doc, part["path"][:-1] + ["name_bytes"])
        text = bytes(name_bytes).split(b"\0")[0].decode("latin-1")
        if side["bytes"] != name_bytes or side["text"] != text:
            fault(f"{where}: not the document's name {name_bytes}")
    elif part["part"] == "field":
        # The document's field may carry more than its value and text (a
        # tempo's "bpm").
        field = get(doc, part["path"])
        if (field["value"], field["text"]) != (side["value"], side["text"]):
            fault(f"{where}: not the document's {field}")
    elif part["part"] == "word":
        if get(doc, part["path"]) != side["value"]:
            fault(f"{where}: not the document's word {get(doc, part['path'])}")
    size = 10 if part["part"] == "name" else 2 if part["part"] == "word" else None
    if size is not None and list(data[side["offset"]:side["offset"] + size]) != (
        side["bytes"] if part["part"] == "name" else
        [side["value"] & 0xFF, side["value"] >> 8]
    ):
        fault(f"{where}: not the file's bytes at {side['offset']}")


def track_events(doc, bseq, slot):
    """The events of a track that the document lists: none of a file cut
    short before the BSEQ's parameter block or the directory."""
    if bseq >= len(doc["bseqs"]):
        return []
    for track in doc["bseqs"][bseq]["tracks"]:
        if track["slot"] == slot:
            return track["events"]
    return []


def replay(where, old_events, new_events, edits):
    """OLD's events with the edits made, in their order: the events between
    them kept, a removed one dropped, an inserted or changed one NEW's."""
    made, i = [], 0
    for e in edits:
        if e["change"] == "inserted":
            new_at = e["new"]["path"][-1]
            while len(made) < new_at and i < len(old_events):
                made.append(old_events[i])
                i += 1
        else:
            old_at = e["old"]["path"][-1]
            made += old_events[i:old_at]
            i = old_at + 1
        if e["change"] != "removed":
            if len(made) != e["new"]["path"][-1]:
                fault(f"{where}: NEW's event {e['new']['path'][-1]} made as {len(made)}")
            made.append(new_events[e["new"]["path"][-1]])
    made += old_events[i:]
    if [e["bytes"] for e in made] != [e["bytes"] for e in new_events]:
        fault(f"{where}: the edits do not make NEW's events of OLD's")


def check_pair(bsqdiff, bsq2json, validator, old_path, new_path):
    diff = run([bsqdiff, "--json", old_path, new_path], (0, 1))
    try:
        validator.validate(diff)
    except jsonschema.ValidationError as error:
        fault(f"{old_path} {new_path}: against the schema: {error.message}")
        return
    docs = (run([bsq2json, old_path], (0,)), run([bsq2json, new_path], (0,)))
    data = (open(old_path, "rb").read(), open(new_path, "rb").read())
    if (diff["old"], diff["new"]) != ({"file": old_path, "size": len(data[0])},
                                      {"file": new_path, "size": len(data[1])}):
        fault(f"{old_path} {new_path}: files {diff['old']} {diff['new']}")
    named_fields, edits = set(), {}
    for n, part in enumerate(diff["differences"]):
        where = f"{old_path} {new_path} #{n}"
        for side_name, doc, bytes_of in zip(("old", "new"), docs, data):
            if part[side_name] is not None:
                check_side(f"{where} {side_name}", part, part[side_name], doc, bytes_of)
        if part["part"] == "field":
            named_fields.add(tuple(part["path"]))
        if part["part"] == "event":
            edits.setdefault((part["bseq"], part["slot"]), []).append(part)
            if part["change"] == "changed":
                a, b = get(docs[0], part["old"]["path"]), get(docs[1], part["new"]["path"])
                names = fields_of(a) + [k for k in fields_of(b) if k not in fields_of(a)]
                expected = [{"name": k, "old": a.get(k), "new": b.get(k)}
                            for k in names if a.get(k) != b.get(k)]
                if a["kind"] != b["kind"]:
                    expected = []  # a kind changed: its bytes tell
                if part["fields"] != expected:
                    fault(f"{where}: fields {part['fields']}, the documents' {expected}")
    moved_bseqs = {m["bseq"]: m for m in diff["summary"]["moves"] if m["slot"] is None}
    moved_tracks = {(m["bseq"], m["slot"]): m for m in diff["summary"]["moves"]
                    if m["slot"] is not None}
    for m in diff["summary"]["moves"]:
        where = f"{old_path} {new_path} move {m}"
        for slot in range(17) if m["slot"] is None else [m["slot"]]:
            from_slot = slot if m["from_slot"] is None else m["from_slot"]
            if ([e["bytes"] for e in track_events(docs[1], m["bseq"], slot)] !=
                    [e["bytes"] for e in track_events(docs[0], m["from_bseq"], from_slot)]):
                fault(f"{where}: slot {slot} is not OLD's")
        if m["slot"] is None and (settings(docs[1]["bseqs"][m["bseq"]]["params"]) !=
                                  settings(docs[0]["bseqs"][m["from_bseq"]]["params"])):
            fault(f"{where}: the parameter block is not OLD's")
    for bseq in range(10):
        for slot in range(17):
            if bseq in moved_bseqs or (bseq, slot) in moved_tracks:
                continue
            where = f"{old_path} {new_path} BSEQ {bseq} slot {slot}"
            old_events = track_events(docs[0], bseq, slot)
            new_events = track_events(docs[1], bseq, slot)
            replay(where, old_events, new_events, edits.get((bseq, slot), []))
    # The fields that no difference names.
    bytes_apart = {part["bseq"] for part in diff["differences"]
                   if part["part"] == "bytes" and part["region"] == "params"}
    for old_bseq, new_bseq in zip(docs[0]["bseqs"], docs[1]["bseqs"]):
        if old_bseq["number"] in moved_bseqs:
            continue

        def walk(a, b, path):
            if isinstance(a, dict) and "value" in a and "text" in a:
                unread_bits = path[1] in bytes_apart and a["text"] == b["text"]
                if tuple(path) not in named_fields and a != b and not unread_bits:
                    fault(f"{old_path} {new_path}: {path} differs unnamed: {a} {b}")
            elif isinstance(a, dict):
                for key in a:
                    walk(a[key], b[key], path + [key])
            elif isinstance(a, list):
                for i, (x, y) in enumerate(zip(a, b)):
                    walk(x, y, path + [i])
        walk(old_bseq["params"], new_bseq["params"], ["bseqs", old_bseq["number"], "params"])


def main():
    bsqdiff, bsq2json, schema_path = sys.argv[1:4]
    files = sys.argv[4:]
    with open(schema_path, encoding="utf-8") as f:
        validator = jsonschema.Draft202012Validator(json.load(f))
    for old_path, new_path in zip(files[0::2], files[1::2]):
        check_pair(bsqdiff, bsq2json, validator, old_path, new_path)
    for text in faults:
        print(text)
    if not faults:
        print("ok")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
