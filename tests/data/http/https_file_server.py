# A small HTTPS server on loopback for the update tests. It serves the files of the folder given
# as its first argument, with the certificate and key given as the second and third, and prints
# its port on its first line. Beside a file, "<name>.status" holds another reply code to send
# instead, "<name>.type" its content type, and "<name>.stall" makes it send a little and then nothing more. A POST
# is answered the same way; its body is kept in "<name>.body" and its content type in
# "<name>.posted-type". It ends when its stdin closes.
import http.server
import os
import socketserver
import ssl
import sys
import threading

from peer_server import stall

ROOT = sys.argv[1]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        name = self.path.split("?", 1)[0].lstrip("/").replace("/", "_")
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        with open(os.path.join(ROOT, name + ".posted-type"), "w") as f:
            f.write(self.headers.get("Content-Type", ""))
        with open(os.path.join(ROOT, name + ".body"), "wb") as f:
            f.write(body)
        self.do_GET()

    def do_GET(self):
        name = self.path.split("?", 1)[0].lstrip("/").replace("/", "_")
        path = os.path.join(ROOT, name)
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        if os.path.exists(path + ".stall"):
            stall(self)
            return
        code = 200
        if os.path.exists(path + ".status"):
            code = int(open(path + ".status").read().strip())
        body = open(path, "rb").read() if os.path.exists(path) else b"not found"
        if not os.path.exists(path) and code == 200:
            code = 404
        ctype = "application/octet-stream"
        if os.path.exists(path + ".type"):
            ctype = open(path + ".type").read().strip()
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[2], sys.argv[3])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()
