#!/usr/bin/env python3
"""Helper that writes the first drafts of the song texts in assets/music.

The songs are the .song files; this script only saves typing: it lays out drum grooves,
bass lines from chord charts and melodies written as note words into full 64-row patterns.
Each song's parts are in songs/*.py next to this file. Run it to rewrite assets/music/*.song;
after that the .song text is the source and may be edited by hand.
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "music")

NAMES = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
BASE = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}


def note(s):
    """'a2', 'c#3', 'bb1' -> note index 0..35 (0 = C-1, tracker octaves 1..3)."""
    s = s.lower()
    i, acc = 1, 0
    if s[1:2] == "#":
        acc, i = 1, 2
    elif s[1:2] == "b" and len(s) > 2:
        acc, i = -1, 2
    n = (int(s[i:]) - 1) * 12 + BASE[s[0]] + acc
    if not 0 <= n <= 35:
        raise ValueError("note out of range: " + s)
    return n


def name(n):
    return NAMES[n % 12] + str(n // 12 + 1)


class Pat:
    def __init__(self):
        self.c = [[[None, None, None] for _ in range(4)] for _ in range(64)]

    def n(self, r, ch, nt, smp, fx=None):
        if isinstance(nt, str):
            nt = note(nt)
        cell = self.c[r][ch]
        cell[0], cell[1] = nt, smp
        if fx:
            cell[2] = fx
        return self

    def fx(self, r, ch, fx, force=False):
        if force or self.c[r][ch][2] is None:
            self.c[r][ch][2] = fx
            return True
        return False

    def gfx(self, r, fx, prefer=(3, 2, 1, 0)):
        """A song-wide effect (speed, sync, jump) on the first channel with a free column."""
        for ch in prefer:
            if self.fx(r, ch, fx):
                return
        raise ValueError("no free effect column at row %d for %s" % (r, fx))

    def copy(self):
        p = Pat()
        p.c = [[list(cell) for cell in row] for row in self.c]
        return p

    def clear(self, ch, r0=0, r1=64):
        for r in range(r0, r1):
            self.c[r][ch] = [None, None, None]
        return self

    def text(self):
        lines = []
        for r, row in enumerate(self.c):
            cells = []
            for nt, smp, fx in row:
                cells.append("%s %s %s" % (name(nt) if nt is not None else "---",
                                           "%02d" % smp if smp else "..",
                                           fx if fx else "..."))
            lines.append("%02d | %s" % (r, " | ".join(cells)))
        return "\n".join(lines)


def ramp(p, ch, r0, r1, v0, per_row):
    """A volume ramp on one voice over rows r0..r1-1: fine volume steps (EAy/EBy) on each
    row, and on rows that strike a new note a set volume (Cxx) that carries the ramp on."""
    v = float(v0)
    for r in range(r0, r1):
        cell = p.c[r][ch]
        if cell[0] is not None or r == r0:
            cell[2] = "C%02X" % max(0, min(64, int(round(v))))
        else:
            cell[2] = ("EA%X" if per_row > 0 else "EB%X") % abs(per_row)
        v = max(0, min(64, v + per_row))
    return p


def shift(text, octaves=1):
    """A melody's note words moved by whole octaves."""
    import re
    return re.sub(r"\b([a-g][#b]?)(\d)", lambda m: m.group(1) + str(int(m.group(2)) + octaves),
                  text)


def mel(p, ch, smp, text, step=2, start=0, vib=None, vib_delay=1, vol=None):
    """A melody of note words, one word per `step` rows: a note ('e3'), '-' to hold it,
    '.' to stop it (C00). A word may carry an effect after a colon ('g3:305'). A note word
    that ends in '~' glides to that note with tone portamento (3xx speed from `vib`'s
    partner, default 308). `vib` puts vibrato on the rows that hold a long note."""
    r = start
    words = text.split()
    held = 0
    for w in words:
        if r >= 64:
            break
        if w == "-":
            held += 1
            if vib and held * step >= vib_delay:
                for k in range(step):
                    if r + k < 64 and held * step + k >= vib_delay:
                        p.fx(r + k, ch, vib)
        elif w == ".":
            p.fx(r, ch, "C00")
            held = 0
        else:
            nt, _, fx = w.partition(":")
            if nt.endswith("~"):
                p.n(r, ch, nt[:-1], None, fx or "308")
            else:
                p.n(r, ch, nt, smp, fx or (("C%02X" % vol) if vol is not None else None))
            held = 0
        r += step
    return p


def weave(p, ch, smp, text, step=2, start=0, vol=None):
    """A counter-line threaded through the gaps of a voice that already plays (stabs,
    chords): one word per `step` rows, a note word or '-' for none; a note that falls on a
    row where the voice already strikes a note or carries an effect is dropped, so the two
    parts share the voice."""
    r = start
    for w in text.split():
        if r >= 64:
            break
        if w not in ("-", ".") and p.c[r][ch][0] is None and p.c[r][ch][2] is None:
            nt, _, fx = w.partition(":")
            p.c[r][ch] = [note(nt), smp, fx or (("C%02X" % vol) if vol is not None else None)]
        r += step
    return p


def drums(p, ch, groove, kit, start=0, step=1):
    """A drum groove: one character per `step` rows, each a key of kit -> (sample, note,
    effect or None); '.' is a rest. The groove repeats to the end of the pattern."""
    r = start
    i = 0
    while r < 64:
        k = groove[i % len(groove)]
        if k != "." and k != " ":
            smp, nt, fx = kit[k]
            p.n(r, ch, nt, smp, fx)
        r += step
        i += 1
    return p


CHORD_NOTES = {"m": (0, 3, 7), "M": (0, 4, 7), "7": (0, 4, 7, 10), "m7": (0, 3, 7, 10),
               "M7": (0, 4, 7, 11), "sus": (0, 5, 7), "dim": (0, 3, 6)}


def chord_tone(root, quality, degree):
    notes = CHORD_NOTES[quality]
    octave, k = divmod(degree, len(notes))
    return root + notes[k] + 12 * octave


PC = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6,
      "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}


def chart(text):
    """'Am F C G7' -> [(pitch class, quality)]; qualities m, M, 7, m7, M7, sus, dim."""
    out = []
    for w in text.split():
        root = w[:2] if w[1:2] in ("#", "b") else w[:1]
        q = w[len(root):] or "M"
        out.append((PC[root], q))
    return out


def in_range(pc, lo):
    """The note of pitch class pc at or above note index lo (within one octave)."""
    n = lo + ((pc - lo) % 12)
    return n


def bass(p, ch, smp, chords, rhythm, lo=note("e1"), vol=None, fx=None):
    """A bass line: rhythm is one character per row over one bar (16 rows): 'r' root,
    'o' octave, 'f' fifth, 't' third, 's' seventh, '-' or '.' nothing, 'x' cut (EC1).
    Chords are one per bar, or more if the chart is longer (len(chords) divides 4 bars)."""
    per = 64 // len(chords)
    for r in range(64):
        pc, q = chords[r // per]
        root = in_range(pc, lo)
        k = rhythm[r % len(rhythm)]
        cn = CHORD_NOTES[q]
        tones = {"r": root, "o": root + 12, "f": root + 7, "t": root + cn[1],
                 "s": root + (cn[3] if len(cn) > 3 else 10),
                 "l": root - 5 if root >= 5 else root + 7}
        if k in tones:
            p.n(r, ch, min(35, tones[k]), smp, fx or (("C%02X" % vol) if vol else None))
        elif k == "x":
            p.fx(r, ch, "EC1")
    return p


def pads(p, ch, smps, chords, rhythm="x", lo=note("f#1"), fx=None, step=None):
    """Chords from baked chord samples: smps maps quality -> sample. rhythm is a bar of
    16 characters: 'x' strike the chord, 'c' cut it (C00), '-'/'.' hold."""
    per = 64 // len(chords)
    for r in range(64):
        pc, q = chords[r // per]
        k = rhythm[r % len(rhythm)] if len(rhythm) > 1 else ("x" if r % per == 0 else "-")
        if k == "x":
            p.n(r, ch, in_range(pc, lo), smps[q], fx)
        elif k == "c":
            p.fx(r, ch, "C00")
        elif k.isdigit():
            p.n(r, ch, in_range(pc, lo), smps[q], "C%02X" % (int(k) * 6 + 10))
    return p


ARP = {"M": "047", "m": "037", "7": "047", "sus": "057"}


def arps(p, ch, smp, chords, lo=note("c2"), every=16):
    """Chords as arpeggios (0xy) on every row: the chord's root struck at each chord change
    and every `every` rows, the arpeggio effect on the rows between."""
    per = 64 // len(chords)
    for r in range(64):
        pc, q = chords[r // per]
        if r % per == 0 or r % every == 0:
            p.n(r, ch, in_range(pc, lo), smp, ARP[q])
        else:
            p.fx(r, ch, ARP[q])
    return p


class Song:
    def __init__(self, file, title, tempo, speed=6):
        self.file, self.title, self.tempo, self.speed = file, title, tempo, speed
        self.samples = []
        self.patterns = []
        self.names = []
        self.order = []
        self.notes = []
        self.gain = 1.0  # scales every sample volume and set-volume command

    def sample(self, num, sname, recipe):
        self.samples.append((num, sname, " ".join(recipe.split())))
        return num

    def pattern(self, p, label):
        self.patterns.append(p)
        self.names.append(label)
        return len(self.patterns) - 1

    def text(self):
        out = ["# %s: %s" % (self.file, self.title)]
        out += ["# " + n for n in self.notes]
        out += ['title "%s"' % self.title, "file %s" % self.file, ""]
        def louder(v):
            return max(0, min(64, int(round(v * self.gain))))

        if self.gain != 1.0:
            for p in self.patterns:
                for row in p.c:
                    for cell in row:
                        if cell[2] and cell[2][0] == "C":
                            cell[2] = "C%02X" % louder(int(cell[2][1:], 16))
        for num, sname, recipe in self.samples:
            words = [("vol=%d" % louder(int(w[4:]))) if w.startswith("vol=") else w
                     for w in recipe.split()]
            out.append('sample %02d "%s"' % (num, sname))
            line = "   "
            for w in words:
                if len(line) + len(w) > 92:
                    out.append(line)
                    line = "   "
                line += " " + w
            out.append(line)
        out.append("")
        for i, (p, label) in enumerate(zip(self.patterns, self.names)):
            out.append("# %s" % label)
            out.append("pattern %02d" % i)
            out.append(p.text())
            out.append("")
        for k in range(0, len(self.order), 16):
            out.append("order " + " ".join("%02d" % x for x in self.order[k:k + 16]))
        return "\n".join(out) + "\n"


def main():
    songs_dir = os.path.join(HERE, "songs")
    wanted = sys.argv[1:]
    for fn in sorted(os.listdir(songs_dir)):
        if not fn.endswith(".py") or (wanted and not any(w in fn for w in wanted)):
            continue
        module_def = importlib.util.spec_from_file_location(fn[:-3], os.path.join(songs_dir, fn))
        mod = importlib.util.module_from_spec(module_def)
        module_def.loader.exec_module(mod)
        song = mod.build()
        path = os.path.join(OUT, fn[:-3] + ".song")
        with open(path, "w") as f:
            f.write(song.text())
        print("wrote", path, len(song.patterns), "patterns", len(song.order), "positions")


if __name__ == "__main__":
    sys.path.insert(0, HERE)
    main()
