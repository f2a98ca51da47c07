#!/usr/bin/python3
"""Writes phone book (.fpb) fixtures byte by byte with struct, from a JSON
description, so that the store's reading and writing are checked against an
independent picture of the format.

  make_fpb.py <out.fpb> <description.json>

Description: {"name": "Book", "hint": 1, "magic": "FPB", "words": [1, 3],
"slots": [{"state": 0, "group": "Sales", "first": "Ann", "last": "Lee",
"company": "", "department": "", "email": "", "fax": "0123", "voice": "",
"legacy": "cp1252", "ansi": "utf-8", "raw": {"first": "hex bytes"}}]}.
Stored texts are the mark EF BB BF and UTF-8, or with "legacy" the code
page's bytes without a mark; null writes an empty field; 8-bit fields are in
the "ansi" code page (UTF-8 by default). "raw" gives a field's bytes as they
are. "tail" fills the bytes after each text with that byte value instead
of zero."""
import json
import struct
import sys

FIELDS = [("group", 64, True), ("first", 64, True), ("last", 64, True), ("company", 256, True),
          ("department", 64, True), ("email", 64, False), ("fax", 64, False), ("voice", 64, False)]


def stored(text, size, legacy):
    if text is None:
        data = b""
    elif legacy:
        data = text.encode(legacy)
    else:
        data = b"\xef\xbb\xbf" + text.encode("utf-8")
    return data[: size - 1]


def field(data, size, tail):
    data = data[: size - 1] + b"\0"
    return data + bytes([tail]) * (size - len(data))


def header(d):
    magic = d.get("magic", "FPB").encode("latin-1")[:3].ljust(3, b"\0") + b"\0"
    w1, w2 = d.get("words", [1, 3])
    name = field(stored(d.get("name", ""), 64, d.get("legacy")), 64, 0)
    out = magic + name + struct.pack("<HHI", w1, w2, d.get("hint", 1)) + bytes(248)
    assert len(out) == 324
    return out


def slot(s):
    out = struct.pack("<B", s.get("state", 0))
    tail = s.get("tail", 0)
    for key, size, wide in FIELDS:
        if key in s.get("raw", {}):
            data = bytes.fromhex(s["raw"][key])
        elif wide:
            data = stored(s.get(key, ""), size, s.get("legacy"))
        else:
            data = s.get(key, "").encode(s.get("ansi", "utf-8"))
        out += field(data, size, tail)
    assert len(out) == 705
    return out


def main():
    with open(sys.argv[2], encoding="utf-8") as f:
        d = json.load(f)
    data = header(d) + b"".join(slot(s) for s in d.get("slots", []))
    if "truncate" in d:
        data = data[: d["truncate"]]
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
