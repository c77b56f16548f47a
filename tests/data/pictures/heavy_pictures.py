# Makes the pictures that once froze the program, into the folder given as the first argument:
# bomb.jpg, a progressive JPEG of 10000 x 10000 pixels whose last scan repeats 3000 times (each
# scan is a pass over the whole picture; about 1 MB), and large.png, a PNG of 10000 x 10000
# pixels in three coloured parts (about 300 KB). Further arguments name other pictures to make
# instead: scans.jpg, 64 x 64 with 3000 scans (too many scans, few pixels), and passes.jpg,
# 6000 x 6000 with 48 scans (few scans, too many pixels passed over). The JPEGs need cjpeg and
# jpegtran (libjpeg-turbo-progs).
import os
import subprocess
import sys
import zlib

SIDE = 10000
REPEATS = 3000


def run(args, data):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def progressive(side, scans=None, repeats=0):
    # A small grey picture, extended to the full size (filled) and made progressive; its last
    # scan repeated so many times, or until it has so many scans.
    small = b"P6\n16 16\n255\n" + bytes([128]) * (16 * 16 * 3)
    base = run(["cjpeg", "-quality", "90"], small)
    big = run(["jpegtran", "-crop", "%dx%df+0+0" % (side, side)], base)
    made = run(["jpegtran", "-progressive"], big)
    # The segments up to the end marker; the last scan runs from its SOS to the end marker.
    at, last_scan, count = 2, None, 0
    while made[at + 1] != 0xD9:
        length = made[at + 2] * 256 + made[at + 3]
        if made[at + 1] != 0xDA:
            at += 2 + length
            continue
        last_scan, count = at, count + 1
        at += 2 + length
        while True:  # entropy-coded data: stuffed bytes and restart markers belong to it
            at = made.index(b"\xff", at)
            if made[at + 1] == 0 or 0xD0 <= made[at + 1] <= 0xD7:
                at += 2
                continue
            break
    end = at
    if scans is not None:
        repeats = scans - count
    return made[:end] + made[last_scan:end] * repeats + made[end:]


def scan_bomb():
    return progressive(SIDE, repeats=REPEATS)


def chunk(kind, data):
    body = kind + data
    return len(data).to_bytes(4, "big") + body + (zlib.crc32(body) & 0xFFFFFFFF).to_bytes(4, "big")


def large_png():
    # The top half red on the left and blue on the right, the bottom half green: each half's
    # first row is written out, every other row repeats the one above (filter "up", all zeros).
    header = SIDE.to_bytes(4, "big") * 2 + bytes([8, 2, 0, 0, 0])  # 8-bit RGB
    packer = zlib.compressobj(9)
    half = SIDE // 2
    top = b"\x00" + bytes([220, 30, 30]) * half + bytes([30, 30, 220]) * (SIDE - half)
    bottom = b"\x00" + bytes([30, 200, 30]) * SIDE
    same = b"\x02" + bytes(SIDE * 3)
    rows = [top] + [same] * (half - 1) + [bottom] + [same] * (SIDE - half - 1)
    packed = b"".join(packer.compress(row) for row in rows) + packer.flush()
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", packed) + chunk(b"IEND", b"")


MAKERS = {
    "bomb.jpg": scan_bomb,
    "large.png": lambda: large_png(),
    "scans.jpg": lambda: progressive(64, repeats=3000),
    "passes.jpg": lambda: progressive(6000, scans=48),
}

if __name__ == "__main__":
    folder = sys.argv[1]
    for name in sys.argv[2:] or ["bomb.jpg", "large.png"]:
        with open(os.path.join(folder, name), "wb") as out:
            out.write(MAKERS[name]())
