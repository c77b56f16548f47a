# Makes pictures whose cost is not what their first bytes say, into the folder given as the
# argument (each a few KB to a few MB, written byte by byte, no imaging library needed):
#   tags.tif       width and length given twice: 20000 x 20000 first (libtiff takes it), 16 x 16
#                  after it
#   frame.gif      a 100 x 100 screen holding one frame of 20000 x 20000
#   frames200.gif  200 frames of 400 x 400 (141 KB: the animated page icon)
#   frames3000.gif 3000 frames of 500 x 500
#   big200.gif     200 frames of 4000 x 4000
# Every GIF is red (colour 1 of 2) all over; the first frame of each animation is the picture.
import os
import struct
import sys


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, code, size):
        self.acc |= code << self.count
        self.count += size
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def end(self):
        if self.count:
            self.out.append(self.acc & 0xFF)
        return bytes(self.out)


def lzw_one_colour(pixels, colour, min_size=2):
    # The codes an LZW encoder gives for one colour repeated: the colour, then each new entry,
    # one pixel longer than the last, until the table is nearly full and is cleared. Code sizes
    # follow the decoder, which adds an entry after every code but the first after a clear.
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    bits = Bits()
    size, next_code, emitted = min_size + 1, clear + 2, 0

    def write(code):
        nonlocal size, next_code, emitted
        bits.put(code, size)
        if emitted > 0 and next_code < 4096:
            next_code += 1
            if next_code == (1 << size) and size < 12:
                size += 1
        emitted += 1

    def reset():
        nonlocal size, next_code, emitted
        bits.put(clear, size)
        size, next_code, emitted = min_size + 1, clear + 2, 0

    reset()
    left = pixels
    while left > 0:
        if next_code >= 4090:
            reset()
        run = emitted + 1  # the next code covers one pixel more than the last
        if run > left:
            run = left
        write(colour if run == 1 else clear + 2 + run - 2)
        left -= run
    bits.put(eoi, size)
    return bits.end()


def sub_blocks(data):
    out = bytearray()
    for at in range(0, len(data), 255):
        piece = data[at:at + 255]
        out.append(len(piece))
        out += piece
    out.append(0)
    return bytes(out)


def gif(screen, frames):
    # frames: a list of (width, height); the frames' data is made once per size.
    head = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x80, 0, 0)
    head += bytes([0, 0, 0, 220, 30, 30])  # black, red
    if len(frames) > 1:
        head += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    made = {}
    body = bytearray()
    for w, h in frames:
        if (w, h) not in made:
            made[(w, h)] = sub_blocks(lzw_one_colour(w * h, 1))
        if len(frames) > 1:
            body += b"\x21\xf9\x04\x04\x0a\x00\x00\x00"  # 0.1 s a frame
        body += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x02" + made[(w, h)]
    return head + bytes(body) + b"\x3b"


def tiff_with_twice_given_size():
    # Little-endian, one directory; 8-bit grey, one strip of a few bytes (the data is not what
    # matters: a decoder that believed the size allocated for 20000 x 20000 before reading it).
    entries = [
        (256, 4, 1, 20000), (256, 3, 1, 16),   # ImageWidth, twice
        (257, 4, 1, 20000), (257, 3, 1, 16),   # ImageLength, twice
        (258, 3, 1, 8), (259, 3, 1, 1), (262, 3, 1, 1),
        (273, 4, 1, 8), (277, 3, 1, 1), (278, 4, 1, 20000), (279, 4, 1, 256),
    ]
    ifd_at = 8 + 256
    out = bytearray(b"II*\x00" + struct.pack("<I", ifd_at) + bytes([128]) * 256)
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        packed = struct.pack("<H", value) + b"\x00\x00" if kind == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    out += struct.pack("<I", 0)
    return bytes(out)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


if __name__ == "__main__":
    folder = sys.argv[1]
    write(folder, "tags.tif", tiff_with_twice_given_size())
    write(folder, "frame.gif", gif((100, 100), [(20000, 20000)]))
    write(folder, "frames200.gif", gif((400, 400), [(400, 400)] * 200))
    write(folder, "frames3000.gif", gif((500, 500), [(500, 500)] * 3000))
    write(folder, "big200.gif", gif((4000, 4000), [(4000, 4000)] * 200))
