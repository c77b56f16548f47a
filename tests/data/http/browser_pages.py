# Pages for the Internet screen's tests, served on loopback. Usage: browser_pages.py HOST[:PORT]
# Listens on the port (one the system chooses when none is given) and prints it on its first
# line; ends when stdin closes.
# Query "to" names the address a page's link or script goes to.
import http.server
import sys
import threading
import time
import re
import struct
import urllib.parse
import zlib

BIG_BODY = b"<p>" + b"big page text " * (20 * 1024 * 1024 // 14) + b"</p>"


def red_png(size):
    # A plain red square: the page icon of every page here.
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + b"\xff\x00\x00" * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


ICON = red_png(16)


def full_link(href, text, extra=""):
    # One anchor over the whole page, so a click at the view's centre lands on it.
    return ('<a id="l" href="%s" %s style="display:block;position:fixed;left:0;top:0;'
            'width:100%%;height:100%%;font-size:40px">%s</a>' % (href, extra, text))


def page(title, body):
    return ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title></head>"
            "<body>%s</body></html>" % (title, body)).encode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, body, ctype="text/html; charset=utf-8"):
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path, _, query = self.path.partition("?")
        q = dict(urllib.parse.parse_qsl(query))
        to = q.get("to", "")
        t = q.get("t", "Page")
        if path == "/title":
            self.send(page(t, "<h1>%s</h1>" % t))
        elif path == "/colour":
            # A page in one colour (six hex digits), to find on the screen; it asks for the
            # keyboard focus for its window and its field as soon as it loads.
            colour = q.get("c", "")
            colour = colour if re.fullmatch("[0-9a-f]{6}", colour) else "ffffff"
            self.send(page(t, "<style>html,body{margin:0;height:100%%;background:#%s}</style>"
                              "<input id='f' autofocus><script>window.focus();"
                              "document.getElementById('f').focus();</script>" % colour))
        elif path == "/link":
            self.send(page(t, full_link(to, "Link")))
        elif path == "/blanklink":
            self.send(page(t, full_link(to, "New window", 'target="_blank"')))
        elif path == "/script":
            self.send(page(t, "<script>setTimeout(function(){location.href=%r;},50);</script>" % to))
        elif path == "/timedopen":
            self.send(page(t, "<script>setTimeout(function(){window.open(%r);},300);</script>" % to))
        elif path == "/clickopen":
            self.send(page(t, '<div onclick="window.open(%r)" style="position:fixed;left:0;top:0;'
                              'width:100%%;height:100%%">open</div>' % to))
        elif path == "/twotitles":
            self.send(page(t, "<script>setTimeout(function(){document.title='http second';},50);</script>"))
        elif path == "/big":
            self.send(b"<!DOCTYPE html><html><head><title>Big</title></head><body>" + BIG_BODY + b"</body></html>")
        elif path == "/slow":
            time.sleep(int(q.get("ms", "1500")) / 1000.0)
            self.send(page(t, "<h1>%s</h1>" % t))
        elif path == "/favicon.ico":
            self.send(ICON, "image/png")
        elif path == "/longtitle":
            self.send(page("L" * (1024 * 1024), "<h1>long title</h1>"))
        else:
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()


def main():
    host, _, port = sys.argv[1].partition(":")
    http.server.ThreadingHTTPServer.allow_reuse_address = True
    server = http.server.ThreadingHTTPServer((host, int(port or 0)), Handler)
    server.daemon_threads = True
    # A browser drops connections it no longer needs; that is no error here.
    server.handle_error = lambda request, address: None
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()


main()
