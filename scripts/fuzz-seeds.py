#!/usr/bin/env python3
"""Seed corpora for the fuzz targets, built from the data files of a build and the real
modules on the machine: fuzz-seeds.py DATA_DIR SOURCE_DIR OUT_DIR. Modules are cut down (each
sample to at most 256 bytes), the animation to its first frames and each sprite bank to one
frame, so that each input is small and cheap to run again; the other files are taken as
built."""
import glob
import os
import struct
import sys

MARK = b"-QUAVEL-"


def shrink_module(b, most=256, most_patterns=8):
    """The module with each sample cut to `most` bytes and its loop kept inside, and its song
    cut to the first order positions that use at most `most_patterns` patterns (the target
    plays a couple of thousand ticks: some five patterns at speed 6)."""
    if len(b) < 600:
        return b
    tagged = len(b) >= 1084 and b[1080:1084] in (b"M.K.", b"FLT4")
    n, head, word_loops = (31, 1084, True) if tagged else (15, 600, False)
    at = head - 128 - 4 * tagged  # the order list; the song length two bytes before it
    orders = b[at:at + 128]
    pats = 1 + max([o for o in orders if o <= 63] or [0])
    kept = []
    for o in orders[:b[at - 2]]:
        if o > 63 or len(set(kept + [o])) > most_patterns or o >= pats:
            break
        kept.append(o)
    out = bytearray(b[:head])
    if kept:
        out[at - 2] = len(kept)
        out[at:at + 128] = bytes(kept).ljust(128, b"\0")
        out += b[head:head + 1024 * (max(kept) + 1)]
    else:
        out += b[head:head + 1024 * pats]
    pos = head + 1024 * pats
    data = bytearray()
    for i in range(n):
        h = 20 + 30 * i
        length = 2 * struct.unpack(">H", b[h + 22:h + 24])[0]
        keep = min(length, most) & ~1
        data += b[pos:pos + keep].ljust(keep, b"\0")
        pos += length
        out[h + 22:h + 24] = struct.pack(">H", keep // 2)
        unit = 2 if word_loops else 1
        ls, ll = struct.unpack(">HH", b[h + 26:h + 30])
        if ls * unit >= keep:
            ls, ll = 0, 0
        elif (ls + ll) * unit > keep:
            ll = (keep - ls * unit) // unit
        out[h + 26:h + 30] = struct.pack(">HH", ls, ll)
    return bytes(out + data)


def one_frame_bank(b, frames, frame):
    """Sprite bank b cut down to frame `frame`: its header, then every frame's offset pointing
    at that frame's codes (up to and with the end mark, 0xFF), which follow the offsets. Bytes
    0 and 1 are the frame and the place the sprite target draws it at."""
    o = struct.unpack("<H", b[8 + 2 * frame:10 + 2 * frame])[0]
    end = o
    while end < len(b) and b[end] != 0xFF:
        end += 1 if b[end] == 0xFE else 1 + b[end]
    start = 8 + 2 * frames
    return (bytes([frame, frame % 3]) + b[2:8] + struct.pack("<H", start) * frames
            + b[o:end + 1])


def short_animation(b, frames=3):
    """The animation's first `frames` chunks with their size list ended after them."""
    sizes = []
    for k in range(120):
        s = struct.unpack("<H", b[16 + 2 * k:18 + 2 * k])[0]
        if s == 0:
            break
        sizes.append(s)
    sizes = sizes[:frames]
    head = bytearray(b[:1024])
    head[10:12] = struct.pack("<H", len(sizes))
    head[16:256] = b"\0" * 240
    for k, s in enumerate(sizes):
        head[16 + 2 * k:18 + 2 * k] = struct.pack("<H", s)
    return bytes(head) + b[1024:1024 + sum(sizes)]


def short_song(text, patterns, first=0):
    """The song's head and samples, `patterns` of its patterns from the `first`-th on, and an
    order list of those: every kind of line the parser reads, in a tenth of the bytes."""
    out, keep, n = [], True, -1
    for line in text.split(b"\n"):
        if line.startswith(b"pattern "):
            n += 1
            keep = first <= n < first + patterns
        elif line.startswith(b"order "):
            kept = [w for w in line.split()[1:] if out.count(b"pattern " + w) > 0]
            line, keep = b" ".join([b"order"] + kept), True
        if keep:
            out.append(line)
    return b"\n".join(out)


def main():
    data, src, out = sys.argv[1:4]
    f = lambda n: open(os.path.join(data, "quavel.%03d" % n), "rb").read()

    def put(target, name, blob):
        d = os.path.join(out, target)
        os.makedirs(d, exist_ok=True)
        open(os.path.join(d, name), "wb").write(blob)

    mods = sorted(glob.glob("/usr/share/games/freedroid/sound/*.mod") +
                  glob.glob("/usr/share/games/circuslinux/data/music/*.mod"))
    for n in range(4, 16):
        put("fuzz_module", "quavel.%03d" % n, shrink_module(f(n)))
    for m in mods:
        put("fuzz_module", os.path.basename(m), shrink_module(open(m, "rb").read()))
    for n in range(16, 22):
        put("fuzz_picture", "quavel.%03d" % n, f(n))
    texts = [b"QUAVEL\xffPRESENTS\xffA MUSIC DISK\xff", b"\xfe\x32\x00HELLO (1?)/.!\xff",
             b"WIDE LINES OF TEXT ARE THERE TOO\xff\xff"]
    for n in (22, 25, 30):
        for i, t in enumerate(texts):
            put("fuzz_font", "quavel.%03d-%d" % (n, i), f(n) + MARK + t)
    # The sprite target draws the frame its input's byte 0 names, at the place byte 1 names
    # (bytes the drawers never read): the first, a middle and the last frame of each bank,
    # each as a bank of its own that holds only that frame's codes.
    for n in (2, 26, 27, 28, 29):
        bank = f(n)
        frames = bank[5] if len(bank) > 5 and bank[:5] == b"QVSPR" else 1
        for frame in sorted({0, frames // 2, frames - 1}):
            put("fuzz_sprites", "quavel.%03d-%d" % (n, frame), one_frame_bank(bank, frames, frame))
    put("fuzz_sparkle", "quavel.003", f(3))
    put("fuzz_sparkle", "short", b"\x10\x27\x00\x00\xe8\x03\xff\xff")
    put("fuzz_animation", "quavel.001-3", short_animation(f(1), 3))
    put("fuzz_animation", "quavel.001-2", short_animation(f(1), 2))
    put("fuzz_scroller", "quavel.022", f(22) + MARK + f(23) + MARK + f(24) + MARK + b"WELCOME TO QUAVEL")
    put("fuzz_scroller", "quavel.022-digits", f(22) + MARK + f(23) + MARK + f(24) + MARK + b"0123456789!?.()/")
    for name in sorted(glob.glob(os.path.join(src, "tests", "fuzz", "fuzz_key_script", "*"))):
        put("fuzz_key_script", os.path.basename(name), open(name, "rb").read())
    for name in sorted(glob.glob(os.path.join(src, "assets", "music", "*.song")))[:4]:
        text = open(name, "rb").read()
        put("fuzz_song_text", os.path.basename(name), short_song(text, 2))
        put("fuzz_song_text", os.path.basename(name) + "-4", short_song(text, 4, 4))
    # The whole show: the first byte picks the data file (0 for quavel.001), the rest is it.
    for n in range(1, 31):
        blob = f(n)
        if n == 1:
            blob = short_animation(blob, 6)
        put("fuzz_show", "quavel.%03d" % n, bytes([n - 1]) + blob)


main()
