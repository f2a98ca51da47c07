"""Prints what Python's email package reads from a stored mail, as JSON:
the headers the fax server looks at and every leaf part with its decoded
bytes (hex) and, for text, its text."""
import email
import email.policy
import json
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
print(json.dumps({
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
