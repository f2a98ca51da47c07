"""Prints what Python's email package reads from a stored mail, as JSON:
the headers the fax server looks at and every leaf part with its decoded
bytes (hex) and, for text, its text; also the longest line of the header
block and "To" as the fax server unfolds it (each line break removed with a tab that follows
it, as the mail library's reader does)."""
import email
import email.policy
import json
import re
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
msg = email.message_from_bytes(raw, policy=email.policy.default)
# The address headers as written: the sink's "To" list ends with ";", which
# the address parser would not keep.
plain = email.message_from_bytes(raw, policy=email.policy.compat32)

parts = []
for part in msg.walk():
    if part.is_multipart():
        continue
    data = part.get_payload(decode=True) or b""
    parts.append({
        "content_type": part.get_content_type(),
        "charset": part.get_content_charset(),
        "encoding": str(part.get("Content-Transfer-Encoding", "")),
        "filename": part.get_filename(),
        "hex": data.hex(),
        "text": data.decode("utf-8", "replace"),
    })
header_block = raw.split(b"\r\n\r\n", 1)[0]
to_raw = re.search(rb"^To: (.*?)\r\n(?![ \t])", header_block + b"\r\n", re.M | re.S)
to_unfolded = re.sub(rb"\r\n\t?", b"", to_raw.group(1)) if to_raw else b""

print(json.dumps({
    "longest_header_line": max(len(l) for l in header_block.split(b"\r\n")),
    "to_unfolded": to_unfolded.decode("ascii", "replace"),
    "content_type": msg.get_content_type(),
    "x_receiver": [str(v) for v in msg.get_all("x-receiver", [])],
    "to": str(plain.get("To", "")),
    "from": str(msg.get("From", "")),
    "x_sender": str(msg.get("x-sender", "")),
    "subject": None if msg.get("Subject") is None else str(msg.get("Subject")),
    "mime_version": str(msg.get("MIME-Version", "")),
    "defects": len(msg.defects),
    "parts": parts,
}))
