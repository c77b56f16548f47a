# A small HTTP server on loopback for the download tests. It listens on a port the system
# chooses and prints that port on its first line. Requests with an absolute URL (as a client
# sends them to a proxy) are answered the same way and counted under /proxied; /stalled counts
# the transfers of /stall that have reached their stall.
import http.server
import socketserver
import sys
import time
import struct
import urllib.parse
import zlib

OK_BODY = bytes((i * 7) % 251 for i in range(200000))
HUGE_SIZE = 8 << 20
proxied = 0
stalled = 0  # transfers of /stall that got their first bytes and now get nothing more


def stall(handler):
    # Promises a body, sends a little of it and then nothing more.
    global stalled
    handler.send_response(200)
    handler.send_header("Content-Length", "100000")
    handler.end_headers()
    handler.wfile.write(b"x" * 100)
    handler.wfile.flush()
    stalled += 1
    time.sleep(120)
    # Then hangs up, so a client that never gives up fails its test instead of hanging it.
    handler.close_connection = True


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, ctype="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_body(302, b"moved", "text/plain", [("Location", location)])

    def do_GET(self):
        global proxied
        target = self.path
        if target.startswith("http://"):
            proxied += 1
            target = urllib.parse.urlsplit(target).path or "/"
        path, _, query = target.partition("?")
        port = self.server.server_address[1]
        if path == "/ok":
            # In blocks with short pauses, so a watcher sees the progress grow.
            self.send_response(200)
            self.send_header("Content-Length", str(len(OK_BODY)))
            self.end_headers()
            for i in range(0, len(OK_BODY), 50000):
                self.wfile.write(OK_BODY[i:i + 50000])
                self.wfile.flush()
                time.sleep(0.05)
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(OK_BODY), 40000):
                block = OK_BODY[i:i + 40000]
                self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/404":
            self.send_body(404, b"<html>not found</html>", "text/html")
        elif path == "/500":
            self.send_body(500, b"<html>server error</html>", "text/html")
        elif path == "/302":
            self.redirect("/ok")
        elif path == "/loop":
            n = int(query or "0")
            self.redirect("/loop?%d" % (n + 1))
        elif path in ("/tofile", "/tofile.m3u"):
            self.redirect("file:///etc/hostname")
        elif path == "/stall":
            stall(self)
        elif path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", str(HUGE_SIZE))
            self.end_headers()
            block = b"h" * 65536
            try:
                for _ in range(HUGE_SIZE // len(block)):
                    self.wfile.write(block)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif path == "/endless.m3u":
            # A playlist that never ends, without a length.
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            block = b"#" + b"x" * 65534 + b"\n"
            try:
                while True:
                    self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif path == "/proxied":
            self.send_body(200, str(proxied).encode(), "text/plain")
        elif path == "/stalled":
            self.send_body(200, str(stalled).encode(), "text/plain")
        elif path in ICONS:
            self.send_body(200, ICONS[path], "image/png")
        elif path[6:] in PAGES and path.startswith("/page/"):
            # /page/<name>: the HTML pages of the bookmark-icon tests.
            self.send_body(200, PAGES[path[6:]].replace("PORT", str(port)).encode("utf-8"),
                           "text/html; charset=utf-8")
        else:
            self.send_body(404, b"no such thing", "text/plain")


def png(width, height, rgb):
    # A plain RGB PNG of one colour.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def ico(sizes):
    # An icon file with one opaque 32-bit image per size, each of its own colour (the size as red).
    images = []
    for size in sizes:
        header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
        pixels = bytes((0, 0, size, 255)) * (size * size)
        mask = b"\0" * (((size + 31) // 32) * 4 * size)
        images.append(header + pixels + mask)
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


PAGES = {
    "absolute": '<html><head><link rel="icon" href="http://127.0.0.1:PORT/img/a.png"></head></html>',
    "rooted": '<html><head><link rel="icon" href="/img/b.png"></head></html>',
    "relative": '<html><head><link rel="icon" href="icons/c.png"></head></html>',
    "network": '<html><head><link rel="icon" href="//127.0.0.1:PORT/img/a.png"></head></html>',
    "hrefFirst": '<html><head><link href="/img/b.png" rel="icon">'
                 '<link rel="stylesheet" href="/style.css"></head></html>',
    "both": '<html><head><link rel="shortcut icon" href="/img/a.png"><link rel="icon" href="/img/b.png"></head></html>',
    "none": '<html><head><title>no icon</title><link rel="stylesheet" href="/img/b.png"></head></html>',
    "missing": '<html><head><link rel="icon" href="/img/gone.png"></head></html>',
    "fileScheme": '<html><head><link rel="icon" href="file:///etc/hostname"></head></html>',
    "multiIcon": '<html><head><link rel="icon" href="/img/multi.ico"></head></html>',
}
ICONS = {
    "/img/a.png": b"\x89PNG-a",
    "/img/b.png": b"\x89PNG-b",
    "/page/icons/c.png": b"\x89PNG-c",
    "/favicon.ico": b"ICO-root",
    "/img/logo.png": png(64, 32, (0, 0, 255)),
    "/img/multi.ico": ico((16, 32, 48)),
}


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    # Ends with the test: when its stdin closes, or when it is killed.
    import threading
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()
