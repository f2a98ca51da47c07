# Reads a saved mail with Python's email package (policy.default) and writes
# what it understood: the part tree, headers, and every leaf's decoded body.
#   oracle.py <mail> <folder>
import email, email.policy, os, sys

mail, folder = sys.argv[1], sys.argv[2]
with open(mail, "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)

lines = []
leaf = 0
def walk(part, depth):
    global leaf
    name = part.get_filename() or ""
    lines.append("%d %s %s" % (depth, part.get_content_type(), name))
    if part.is_multipart():
        for p in part.iter_parts():
            walk(p, depth + 1)
    else:
        with open(os.path.join(folder, "part_%d.bin" % leaf), "wb") as out:
            out.write(part.get_payload(decode=True))
        leaf += 1
walk(msg, 0)

def write(name, text):
    with open(os.path.join(folder, name), "w", encoding="utf-8", newline="") as f:
        f.write(text)

write("structure.txt", "\n".join(lines) + "\n")
write("subject.txt", str(msg["Subject"]) if msg["Subject"] is not None else "")
write("from.txt", str(msg["From"]))
write("date.txt", msg["Date"].datetime.isoformat() if msg["Date"] is not None else "")
write("receivers.txt", "\n".join(str(v) for v in msg.get_all("x-receiver", [])))
defects = [type(d).__name__ for p in msg.walk() for d in p.defects]
write("defects.txt", "\n".join(defects))
