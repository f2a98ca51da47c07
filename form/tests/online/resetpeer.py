"""The online service's web site for the password reset tests: an HTTPS
server on 127.0.0.1 (random port) that records each request line and
answers with the status and body kept in its folder (files "status" and
"body", read at every request)."""
import argparse
import http.server
import os
import ssl
import threading


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--portfile", required=True)
    p.add_argument("--pem", required=True)
    p.add_argument("--lifetime", type=float, default=300)
    a = p.parse_args()

    def read(name, default):
        try:
            with open(os.path.join(a.dir, name), "rb") as f:
                return f.read()
        except OSError:
            return default

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            self.rfile.read(length)
            with open(os.path.join(a.dir, "requests.txt"), "a") as f:
                f.write(self.path + " " + (self.headers.get("User-Agent") or "") + "\n")
            status = int(read("status", b"200").strip() or b"200")
            body = read("body", b"0")
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(a.pem)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = a.portfile + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(tmp, a.portfile)
    threading.Timer(a.lifetime, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
