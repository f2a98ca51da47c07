"""A loopback SMTP server for the gateway's tests and the demo: stores each
mail it accepts as N.eml with its envelope in N.json.

  smtppeer.py --dir OUT --portfile FILE [--starttls CERT KEY | --implicit CERT KEY]
              [--auth USER:PASSWORD] [--refuse ADDRESS]... [--lifetime SECONDS]
              [--hold SECONDS]

--hold: once a mail's data has arrived, writes the file "holding" (holding
"1") and waits that long before it answers.
"""
import argparse
import asyncio
import json
import os
import socket
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Store:
    def __init__(self, folder, refused, hold):
        self.folder = folder
        self.refused = set(refused)
        self.hold = hold
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, options):
        if address in self.refused:
            return "550 5.1.1 recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.hold:
            marker = os.path.join(self.folder, "holding")
            with open(marker + ".part", "w") as f:
                f.write("1")
            os.rename(marker + ".part", marker)
            await asyncio.sleep(self.hold)
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.rename(base + ".eml.part", base + ".eml")
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": bool(session.ssl) or server.implicit,
            "authenticated": bool(session.authenticated),
        }
        with open(base + ".json.part", "w") as f:
            json.dump(info, f)
        os.rename(base + ".json.part", base + ".json")
        return "250 OK stored"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--portfile", required=True)
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--starttls", nargs=2)
    p.add_argument("--implicit", nargs=2)
    p.add_argument("--auth")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--lifetime", type=float, default=600)
    p.add_argument("--hold", type=float, default=0)
    a = p.parse_args()

    store = Store(a.dir, a.refuse, a.hold)
    context = None
    pem = a.starttls or a.implicit
    if pem:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(pem[0], pem[1])

    authenticator = None
    if a.auth:
        user, password = a.auth.split(":", 1)

        def authenticator(server, session, envelope, mechanism, data):
            ok = isinstance(data, LoginPassword) and data.login == user.encode() and data.password == password.encode()
            return AuthResult(success=ok, handled=False)

    def factory():
        s = SMTP(store, tls_context=context if a.starttls else None, require_starttls=False,
                 authenticator=authenticator, auth_required=False, auth_require_tls=False,
                 decode_data=False, hostname="fax.example", data_size_limit=None)
        s.implicit = bool(a.implicit)
        return s

    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", a.port))
    sock.listen(16)

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(factory, sock=sock, ssl=context if a.implicit else None)
        with open(a.portfile + ".part", "w") as f:
            f.write(str(sock.getsockname()[1]))
        os.rename(a.portfile + ".part", a.portfile)
        await asyncio.sleep(a.lifetime)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    main()
