"""Paper Satellites: a chiptune anthem in C major at 140. Chords are played as fast
arpeggios (0xy) on a square wave, a triangle bass bounces in octaves, a 25% pulse lead
sings the hook (C C D E C / D D E D B) with chip vibrato, and pitch zips slide notes."""
from compose import Pat, Song, chart, drums, mel, bass, note, arps
import instruments as I


def build():
    s = Song("quavel.005", "Paper Satellites", 140)
    s.notes = ["chiptune anthem, C major, 140 bpm, speed 6",
               "ch1 drums, ch2 triangle bass, ch3 arpeggio chords, ch4 pulse lead"]
    K, SN, H, LD, TB, AR, EC, CR = range(1, 9)
    s.sample(K, "chip kick", "wave=square root=60 len=0.18 pitch_from=4 pitch_time=0.02 "
             "decay=0.06 sustain=0")
    s.sample(SN, "chip snare", "wave=noise len=0.2 decay=0.06 sustain=0 noise_hp=600")
    s.sample(H, "chip hat", "wave=noise len=0.06 decay=0.015 sustain=0 noise_hp=3500 vol=40")
    s.sample(LD, "pulse lead", I.r(I.SQUARE, vol=46))
    s.sample(TB, "triangle bass", I.r(I.TRIBASS, vol=60))
    s.sample(AR, "square arp", I.r(I.CHIPARP, vol=30))
    s.sample(EC, "thin echo", I.r(I.SQUARE, pw=0.12, vol=24))
    s.sample(CR, "noise crash", "wave=noise len=1.0 decay=0.3 sustain=0 noise_hp=1200")
    kit = {"k": (K, "c2", None), "s": (SN, "c2", None), "h": (H, "c3", None),
           "g": (SN, "c2", "C18"), "c": (CR, "c2", "C30")}
    A = chart("C G Am F")
    CH = chart("F G Em Am")
    BR = chart("Dm G Em Am")
    hook = ("c3 - c3 d3 e3 - c3 - d3 - d3 e3 d3 - b2 - "
            "c3 - c3 b2 a2 - e2 - f2 - a2 - c3 - b2:203 -")
    hook2 = ("c3 - c3 d3 e3 - g3 - f3 - e3 d3 d3 - b2 - "
             "c3 - e3 d3 c3 - a2 - f2 - g2 - a2 b2 c3 -")
    chorus = ("a2 - c3 - f3 - e3 d3 d3 - b2 - g3 - f3 e3 "
              "e3 - b2 - e3 - d3 c3 c3 - - - a2 - - -")
    bridge = ("f3 - e3 - d3 - a2 - g3 - f3 - d3 - b2 - "
              "e3 - d3 - b2 - g2 - a2 - - - - - - .")
    groove = "k.h.s.h.k.khs.hgk.h.s.h.k.khs.hs"
    p = Pat()
    arps(p, 2, AR, A)
    bass(p, 1, TB, A, "r...............")
    p.gfx(0, "F8C")
    p0 = s.pattern(p, "intro: arpeggios alone")
    p = Pat()
    arps(p, 2, AR, A)
    bass(p, 1, TB, A, "r.o.r.o.r.o.r.o.")
    drums(p, 0, "k...s...k...s...k...s...k...s...k...s...k...s...k.k.s.s.s.s.ssss", kit)
    p.gfx(56, "801")
    p1 = s.pattern(p, "intro 2: bass and drums")
    verse = Pat()
    arps(verse, 2, AR, A)
    bass(verse, 1, TB, A, "r.o.r.o.r.o.r.oo")
    drums(verse, 0, groove, kit)
    p = verse.copy()
    mel(p, 3, LD, hook, vib="443", vib_delay=3)
    p2 = s.pattern(p, "A: the hook")
    p = verse.copy()
    mel(p, 3, LD, hook2, vib="443", vib_delay=3)
    p3 = s.pattern(p, "A2: the hook climbs")
    p = Pat()
    arps(p, 2, AR, CH)
    bass(p, 1, TB, CH, "r.r.o.r.r.r.o.ro")
    drums(p, 0, "c.h.s.h.k.khs.hgk.h.s.h.k.khs.hs", kit)
    mel(p, 3, LD, chorus, vib="444", vib_delay=2)
    p.gfx(0, "802")
    p4 = s.pattern(p, "chorus")
    p = Pat()
    arps(p, 2, AR, CH)
    bass(p, 1, TB, CH, "r.r.o.r.r.r.o.ro")
    drums(p, 0, "c.h.s.h.k.khs.hgk.h.s.h.k.khs.hs", kit)
    mel(p, 3, LD, chorus, vib="444", vib_delay=2)
    # the echo voice answers a beat behind on the chorus' long notes
    p.clear(2, 32, 64)
    mel(p, 2, EC, " ".join(chorus.split()[16:]), start=34)
    p.gfx(32, "802")
    p5 = s.pattern(p, "chorus with echo voice")
    # break: bass and zipping arps, half-time drums
    p = Pat()
    arps(p, 2, AR, BR)
    bass(p, 1, TB, BR, "r.......o.......")
    drums(p, 0, "k.......s.......", kit)
    for bar in range(4):
        r = bar * 16 + 12
        p.n(r, 3, "c3", LD, "110")
        p.n(r + 2, 3, "g3", LD, "220")
    p6 = s.pattern(p, "break: zips over half time")
    p = Pat()
    arps(p, 2, AR, BR)
    bass(p, 1, TB, BR, "r.o.r.o.r.o.r.o.")
    drums(p, 0, groove, kit)
    mel(p, 3, LD, bridge, vib="443", vib_delay=3)
    p.gfx(48, "801")
    p7 = s.pattern(p, "bridge")
    # outro: the hook once more, then a last chord
    p = verse.copy()
    mel(p, 3, LD, hook, vib="443", vib_delay=3)
    p.clear(0, 48).clear(1, 48).clear(2, 48).clear(3, 48)
    p.n(48, 0, "c2", CR)
    p.n(48, 1, "c2", TB)
    p.n(48, 2, "c2", AR, "047")
    p.n(48, 3, "c3", LD, "443")
    for r in range(49, 64):
        p.fx(r, 2, "047")
        p.fx(r, 3, "643")
    p8 = s.pattern(p, "outro")
    # the last verse again: the triangle bass walks through each chord and steps into the
    # next one (B to C, G# to A, G to F, B to C) instead of bouncing on the roots
    walk = ("c2 c3 c2 g2 e2 c3 c2 b1 g1 g2 g1 d2 b1 g2 g1 g#1 "
            "a1 a2 a1 e2 c2 a2 a1 g1 f1 f2 f1 c2 a1 f2 g1 b1")
    p = s.patterns[p2].copy().clear(1)
    mel(p, 1, TB, walk)
    p2w = s.pattern(p, "A again, the bass walks")
    p = s.patterns[p3].copy().clear(1)
    mel(p, 1, TB, walk)
    # a snare fill into the last chorus
    for r in range(56, 64):
        p.n(r, 0, "c2", SN, "C%02X" % (0x20 + (r - 56) * 4))
    p.gfx(56, "801")
    p3w = s.pattern(p, "A2 again, walking bass and a fill")
    s.order = [p0, p1, p2, p3, p4, p2, p3, p4, p5, p6, p7, p4, p5, p2w, p3w, p5, p8]
    return s
