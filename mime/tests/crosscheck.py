# Cross-checks the library's codecs against Python's: decodes what the
# library encoded and encodes inputs for the library to decode.
#   crosscheck.py <folder>   (cases raw_N.bin with b64_N.txt, qp_N.txt,
#                             uu_N.txt, word_N.txt / text_N.txt)
import re, base64, binascii, email.header, email.quoprimime, os, quopri, sys

folder = sys.argv[1]
fails = []
n = 0
while os.path.exists(os.path.join(folder, "raw_%d.bin" % n)):
    p = lambda name: os.path.join(folder, name % n)
    raw = open(p("raw_%d.bin"), "rb").read()
    b64 = open(p("b64_%d.txt"), "rb").read()
    if base64.b64decode(b64.replace(b"\r\n", b""), validate=True) != raw:
        fails.append("base64 %d" % n)
    if any(len(l) > 76 for l in b64.split(b"\r\n")):
        fails.append("base64 line length %d" % n)
    qp = open(p("qp_%d.txt"), "rb").read()
    if binascii.a2b_qp(qp) != raw:
        fails.append("quoted-printable %d" % n)
    # A decoder that strips white space at line ends (as RFC 2045 asks) on
    # text whose only line ends are CR LF.
    plain = b"\r" not in raw.replace(b"\r\n", b"") and b"\n" not in raw.replace(b"\r\n", b"")
    text_qp = qp.decode("latin-1").replace("\r\n", "\n")
    if plain and email.quoprimime.decode(text_qp, "\n").replace("\n", "\r\n").encode("latin-1") != raw:
        fails.append("quoted-printable (email) %d" % n)
    uu = open(p("uu_%d.txt"), "rb").read()
    data = b"".join(binascii.a2b_uu(l) for l in uu.split(b"\r\n") if l)
    if data != raw:
        fails.append("uuencode %d" % n)
    # Inputs for the library's decoders.
    open(p("pyb64_%d.txt"), "wb").write(base64.encodebytes(raw).replace(b"\n", b"\r\n"))
    open(p("pyuu_%d.txt"), "wb").write(b"\r\n".join(
        binascii.b2a_uu(raw[i:i + 45]).rstrip(b"\n") for i in range(0, len(raw), 45)))
    open(p("pyqp_%d.txt"), "wb").write(re.sub(rb"\r?\n", b"\r\n", quopri.encodestring(raw)))
    text = open(p("text_%d.txt"), "rb").read().decode("utf-8", "surrogatepass")
    word = open(p("word_%d.txt"), "rb").read().decode("ascii")
    got = str(email.header.make_header(email.header.decode_header(word)))
    if got != text:
        fails.append("encoded word %d: %r != %r" % (n, got, text))
    open(p("pyword_%d.txt"), "wb").write(email.header.Header(text, "utf-8").encode().encode("ascii"))
    n += 1
print("checked %d" % n)
for f in fails:
    print("FAIL", f)
sys.exit(1 if fails or n == 0 else 0)
