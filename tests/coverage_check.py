#!/usr/bin/python3
"""Holds that bsq2json's document accounts for every byte and every bit of
a file exactly once: the header, each BSEQ's name bytes, every field of its
parameter block (with "offset", "size" and "mask"), each piece of its
"not_interpreted", the directory, every event and every track's "after"
together cover the file from 0 to its size, and each piece holds the bytes
that the file holds there. Read with Python's own json module.

  coverage_check.py BSQ2JSON [--names NAMES] FILE...

For a file cut in its parameter blocks or its directory ("truncated"), the
header and the whole blocks are covered exactly once and nothing beyond
them twice. The files given are to have their tracks end and lie in
directory order, the first starting right after the directory.

Prints one line per fault and exits 1 when there is any; prints "ok" and
exits 0 otherwise.
"""
import json
import subprocess
import sys

HEADER, BLOCK, BLOCKS, DIRECTORY = 16, 195, 10, 342
DIRECTORY_START = HEADER + BLOCK * BLOCKS

faults = []


def fault(text):
    faults.append(text)


class Owners:
    """The bits of each byte of a file that the pieces so far claim."""

    def __init__(self, path, data):
        self.path, self.data = path, data
        self.seen = bytearray(len(data))
        self.twice = 0

    def claim(self, what, offset, size, mask=0xFF):
        if offset < 0 or size < 1 or offset + size > len(self.data):
            fault(f"{self.path}: {what} at {offset}, {size} bytes, lies outside the file "
                  f"of {len(self.data)}")
            return
        for at in range(offset, offset + size):
            if self.seen[at] & mask:
                self.twice += 1
                if self.twice <= 5:
                    fault(f"{self.path}: byte {at} bits {self.seen[at] & mask:#04x} claimed by "
                          f"{what} and by a piece before it")
            self.seen[at] |= mask

    def check(self, whole_to):
        """Every bit of bytes [0, whole_to) claimed."""
        unclaimed = [at for at in range(whole_to) if self.seen[at] != 0xFF]
        for at in unclaimed[:5]:
            fault(f"{self.path}: byte {at} bits {~self.seen[at] & 0xFF:#04x} owned by nothing")
        if len(unclaimed) > 5:
            fault(f"{self.path}: {len(unclaimed)} bytes in all with bits owned by nothing")


def field_value(piece, data):
    """A field's or a named piece's stored value, from its place."""
    offset, size, mask = piece["offset"], piece["size"], piece.get("mask", 0xFF)
    value = int.from_bytes(data[offset:offset + size], "little")
    if mask != 0xFF:
        return (data[offset] & mask) >> (mask & -mask).bit_length() - 1
    return value


def claim_fields(owners, where, record, base, size, data):
    """The fields of one record, an object of fields at file offset `base`
    of `size` bytes; records inside it are claimed where they lie."""
    for key, member in record.items():
        if key == "track_control":
            for k, control in enumerate(member):
                claim_fields(owners, f"{where}.track_control[{k}]", control,
                             base + 46 + 15 * k, 15, data)
            continue
        if "value" not in member:  # a keyboard part
            claim_fields(owners, f"{where}.{key}", member, base, size, data)
            continue
        name = f"{where}.{key}"
        offset = member.get("offset")
        if not isinstance(offset, int) or not base <= offset < base + size:
            fault(f"{owners.path}: {name} has the offset {offset}, not one of its record's")
            continue
        if key == "chord_flags":
            if "size" in member or "mask" in member or member["value"] != data[offset]:
                fault(f"{owners.path}: {name} is {member}, not its byte's value and offset alone")
            continue
        if "mask" in member and (member["size"] != 1 or not 0 < member["mask"] < 0xFF):
            fault(f"{owners.path}: {name} reads the bits {member['mask']} of {member['size']} bytes")
            continue
        if key in WHOLE_BYTE_VALUE:
            want = data[offset]
        elif member.get("named") is True or key not in SIGNED:
            want = field_value(member, data)
        else:
            want = int.from_bytes(data[offset:offset + member["size"]], "little", signed=True)
        if member["value"] != want:
            fault(f"{owners.path}: {name} is {member['value']}, its place holds {want}")
        owners.claim(name, offset, member["size"], member.get("mask", 0xFF))


# The fields whose value is signed (docs/format.md): variation, transpose,
# a keyboard part's octave.
SIGNED = {"variation", "transpose", "octave"}
# The fields that read some bits of their byte and have, as in 1.1, the
# whole byte as their value: "mask" tells which bits they read.
WHOLE_BYTE_VALUE = {"dynamic_velocity", "track_status"}


def check_file(bsq2json, names, path):
    with open(path, "rb") as f:
        data = f.read()
    done = subprocess.run([bsq2json] + names + [path], capture_output=True, check=False)
    if done.returncode != 0:
        fault(f"{path}: bsq2json exits {done.returncode}: {done.stderr.decode(errors='replace')}")
        return
    doc = json.loads(done.stdout.decode("utf-8"))
    owners = Owners(path, data)
    if doc["size"] != len(data):
        fault(f"{path}: the document's size is {doc['size']}, the file's {len(data)}")
    if bytes(doc["header"]) != data[:HEADER]:
        fault(f"{path}: the header is not the file's first 16 bytes")
    owners.claim("header", 0, len(doc["header"]))
    for b in doc["bseqs"]:
        n = b["number"]
        base = HEADER + BLOCK * n
        if bytes(b["name_bytes"]) != data[base:base + 10]:
            fault(f"{path}: BSEQ {n}'s name bytes are not the file's")
        owners.claim(f"BSEQ {n} name", base, len(b["name_bytes"]))
        claim_fields(owners, f"BSEQ {n} params", b["params"], base, BLOCK, data)
        for piece in b["not_interpreted"]:
            what, offset = f"BSEQ {n} not_interpreted at {piece['offset']}", piece["offset"]
            if not base <= offset < base + BLOCK:
                fault(f"{path}: {what} lies outside its block")
            elif "bytes" in piece:
                if list(piece) != ["offset", "size", "bytes"] or \
                        bytes(piece["bytes"]) != data[offset:offset + piece["size"]]:
                    fault(f"{path}: {what} is {piece}, not the file's bytes there")
                owners.claim(what, offset, piece["size"])
            else:
                if list(piece) != ["offset", "mask", "value"] or \
                        piece["value"] != data[offset] & piece["mask"]:
                    fault(f"{path}: {what} is {piece}, not the bits of the file's byte there")
                owners.claim(what, offset, 1, piece["mask"])
    if doc["directory"] is not None:
        owners.claim("directory", DIRECTORY_START, DIRECTORY)
    for b in doc["bseqs"]:
        for track in b["tracks"]:
            where = f"BSEQ {b['number']} slot {track['slot']}"
            end = track["start"]
            for e in track["events"]:
                if bytes(e["bytes"]) != data[e["offset"]:e["offset"] + 4] or e["offset"] != end:
                    fault(f"{path}: {where}: the event at {e['offset']} is not the file's "
                          f"next 4 bytes")
                owners.claim(f"{where} event at {e['offset']}", e["offset"], 4)
                end = e["offset"] + 4
            if track["end"] != end:
                fault(f"{path}: {where} ends at {track['end']}, its last event at {end}")
            if "after" in track:
                after = track["after"]
                if after["offset"] != end or not after["bytes"] or \
                        bytes(after["bytes"]) != data[end:end + len(after["bytes"])]:
                    fault(f"{path}: {where}'s after is not the file's bytes from its end")
                owners.claim(f"{where} after", after["offset"], len(after["bytes"]))
    whole_to = len(data) if not doc["truncated"] else HEADER + BLOCK * len(doc["bseqs"])
    owners.check(whole_to)


def main():
    bsq2json, args = sys.argv[1], sys.argv[2:]
    names = []
    if args[:1] == ["--names"]:
        names, args = args[:2], args[2:]
    for path in args:
        check_file(bsq2json, names, path)
    for text in faults[:20]:
        print(text)
    print("ok" if not faults else f"{len(faults)} faults")
    return 1 if faults else 0


sys.exit(main())
