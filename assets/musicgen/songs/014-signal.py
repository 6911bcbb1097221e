"""Signal: the intro and captions music, a mysterious build in B minor at 90. A low drone,
a sine blip that calls like a far transmitter (retriggered, cut short), a pad that opens,
a noise riser that slides up, a soft pulse; after the build it jumps back to the drone."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note, ramp
import instruments as I


def build():
    s = Song("quavel.014", "Signal", 90)
    s.notes = ["mysterious build, B minor, 90 bpm, speed 6; loops for the intro and captions"]
    DR, BP, RS, SUB, PM, PJ, BL, KS, H = range(1, 10)
    s.sample(DR, "drone", I.r(I.DRONE, vol=44))
    s.sample(BP, "blip", I.r(I.BLIP, vol=34))
    s.sample(RS, "riser", I.r(I.RISER, len=3.5, attack=3.0, vol=36))
    s.sample(SUB, "sub", I.r(I.SUB, vol=52))
    s.sample(PM, "pad minor", I.r(I.PAD, chord="0,3,7", cutoff=700, vol=36))
    s.sample(PJ, "pad major", I.r(I.PAD, chord="0,4,7", cutoff=700, vol=36))
    s.sample(BL, "bell", I.r(I.BELL, vol=30))
    s.sample(KS, "soft kick", I.r(I.KICK_SOFT, vol=46))
    s.sample(H, "tick", I.r(I.HAT, decay=0.01, vol=26))
    padset = {"m": PM, "M": PJ}
    kit = {"k": (KS, "c2", None), "h": (H, "c3", None)}
    C = chart("Bm G Em F#")

    def morse(p, r0=0):
        for r, fx in ((r0 + 0, "EC2"), (r0 + 2, "EC2"), (r0 + 4, "E92"), (r0 + 10, "EC4")):
            p.n(r, 3, "f#3", BP, fx)

    # 0 the drone alone with the far signal
    p = Pat()
    p.n(0, 1, "b1", DR, "C20")
    for r in range(1, 64):
        p.fx(r, 1, "EA1")
    morse(p, 16)
    morse(p, 48)
    p.gfx(0, "F5A")
    p0 = s.pattern(p, "drone and signal")
    # 1 the pad opens, drone dips
    p = Pat()
    p.n(0, 1, "b1", DR)
    for r in range(48, 64):
        p.fx(r, 1, "201")
    pads(p, 2, padset, C)
    ramp(p, 2, 0, 64, 8, 1)
    morse(p, 8)
    morse(p, 40)
    p1 = s.pattern(p, "pad opens")
    # 2 the pulse: sub and ticks
    p = Pat()
    bass(p, 1, SUB, C, "r.......r.......", lo=note("e1"))
    pads(p, 2, padset, C, fx="C28")
    drums(p, 0, "....h.......h...", kit)
    morse(p, 0)
    mel(p, 3, BL, "d3 - - - - - - - b2 - - - - - - - ", step=2, start=32)
    p2 = s.pattern(p, "pulse")
    # 3 the theme in the bell: F# D B / G F# E
    p = Pat()
    bass(p, 1, SUB, C, "r.......r.....r.", lo=note("e1"))
    pads(p, 2, padset, C, fx="C28")
    drums(p, 0, "k...h.......h...", kit)
    mel(p, 3, BL, "f#3 - d3 - b2 - - - g3 - f#3 - e3 - - - "
                  "e3 - g3 - b2 - - - c#3 - - - f#2 - - -")
    p3 = s.pattern(p, "theme in the bell")
    # 4 build: riser slides up, kick in eighths, signal retriggers faster
    p = Pat()
    bass(p, 1, SUB, C, "r...r...r...r...", lo=note("e1"))
    p.n(0, 2, "c2", RS)
    for r in range(1, 64):
        p.fx(r, 2, "101")
    drums(p, 0, "k...h...k...h...k...h...k...h...k.h.k.h.k.h.k.h.kkkkkkkkhhhhhhhh", kit)
    for r in range(32, 64, 4):
        p.n(r, 3, "f#3", BP, "E93" if r < 48 else "E92")
    p4 = s.pattern(p, "build")
    # 5 peak: the theme over everything, then back to the drone
    p = Pat()
    bass(p, 1, SUB, C, "r.....r.r.....r.", lo=note("e1"))
    pads(p, 2, padset, C, fx="C30")
    drums(p, 0, "k...h...k..hh...", kit)
    mel(p, 3, BL, "f#3 - d3 - b2 - - - g3 - f#3 - e3 - - - "
                  "e3 - g3 - b2 - - - c#3 - - - f#2 - - -")
    for r in range(56, 64):
        p.fx(r, 2, "A01")
    p.gfx(63, "B01")
    p5 = s.pattern(p, "peak, jumps back to the pad")
    s.order = [p0, p1, p2, p3, p4, p5]
    return s
