# Makes the two pictures that once froze the program, into the folder given as the argument:
# bomb.jpg, a progressive JPEG of 10000 x 10000 pixels whose last scan repeats 3000 times (each
# scan is a pass over the whole picture; about 1 MB), and large.png, a PNG of 10000 x 10000
# pixels in three coloured parts (about 300 KB). The JPEG needs cjpeg and jpegtran
# (libjpeg-turbo-progs).
import os
import subprocess
import sys
import zlib

SIDE = 10000
REPEATS = 3000


def run(args, data):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def scan_bomb():
    # A small grey picture, extended to the full size (filled) and made progressive.
    small = b"P6\n16 16\n255\n" + bytes([128]) * (16 * 16 * 3)
    base = run(["cjpeg", "-quality", "90"], small)
    big = run(["jpegtran", "-crop", "%dx%df+0+0" % (SIDE, SIDE)], base)
    progressive = run(["jpegtran", "-progressive"], big)
    # The segments up to the end marker; the last scan runs from its SOS to the end marker.
    at, last_scan = 2, None
    while progressive[at + 1] != 0xD9:
        length = progressive[at + 2] * 256 + progressive[at + 3]
        if progressive[at + 1] != 0xDA:
            at += 2 + length
            continue
        last_scan = at
        at += 2 + length
        while True:  # entropy-coded data: stuffed bytes and restart markers belong to it
            at = progressive.index(b"\xff", at)
            if progressive[at + 1] == 0 or 0xD0 <= progressive[at + 1] <= 0xD7:
                at += 2
                continue
            break
    end = at
    return progressive[:end] + progressive[last_scan:end] * REPEATS + progressive[end:]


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


if __name__ == "__main__":
    folder = sys.argv[1]
    with open(os.path.join(folder, "bomb.jpg"), "wb") as out:
        out.write(scan_bomb())
    with open(os.path.join(folder, "large.png"), "wb") as out:
        out.write(large_png())
