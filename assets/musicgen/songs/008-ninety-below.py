"""Ninety Below: drum and bass in F minor at 172. The drums are one break baked into a
sample and chopped with sample offsets (9xx) into new orders, with snare retrigger fills;
a detuned reese bass slides between notes, a cold pad and a bell hook (C Ab F / Eb Db C)."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note, ramp, weave
import instruments as I

# The break: sixteen steps of 768 bytes (three sample-offset units of 256 each); played
# at C#2 (8678 bytes a second) one step lasts 88.5 ms, about one row at 172.
STEP_FX = ["9%02X" % (3 * i) for i in range(16)]


def chop(p, ch, smp, order, start=0, every=2, vol=None):
    """Plays break steps in the given order, one every `every` rows."""
    r = start
    for k in order:
        if r >= 64:
            break
        if k is not None:
            p.n(r, ch, "c#2", smp, STEP_FX[k] if k else "900")
        r += every
    return p


STRAIGHT = [0, 2, 4, 6, 8, 10, 12, 14] * 4
CHOPPED = [0, 2, 4, 6, 8, 10, 12, 14, 0, 2, 4, 4, 8, 10, 12, 12,
           0, 2, 4, 6, 0, 10, 12, 14, 8, 2, 4, 6, 12, 12, 4, 4]


def build():
    s = Song("quavel.008", "Ninety Below", 172)
    s.notes = ["drum and bass, F minor, 172 bpm, speed 6",
               "ch1 chopped break, ch2 reese bass, ch3 pad, ch4 bell"]
    K, SN, H, BK, RS, PM, PJ, BL, CR, SUB = range(1, 11)
    s.sample(K, "kick", I.r(I.KICK, decay=0.1, len=0.3))
    s.sample(SN, "snare", I.r(I.SNARE, decay=0.06, noise_decay=0.09))
    s.sample(H, "hat", I.HAT)
    s.sample(BK, "break", "wave=break step=768 len=1.7 "
             "seq=1,3,3g,3,2,3,3g,1,3g,1,1,3,2,3,3g,2g")
    s.sample(RS, "reese", I.r(I.REESE, vol=54))
    s.sample(PM, "cold pad minor", I.r(I.PAD, chord="0,3,7,10", cutoff=800, vol=36))
    s.sample(PJ, "cold pad major", I.r(I.PAD, chord="0,4,7,11", cutoff=800, vol=36))
    s.sample(BL, "bell", I.r(I.BELL, vol=40))
    s.sample(CR, "crash", I.CRASH)
    s.sample(SUB, "sub", I.r(I.SUB, vol=60))
    padset = {"m": PM, "M": PJ}
    kit = {"s": (SN, "c2", None), "h": (H, "c3", None), "k": (K, "c2", None)}
    P = chart("Fm Db Ab Eb")
    hook = ("c3 - - - g#2 - - - f2 - - - g2 - g#2 - "
            "d#3 - - - c#3 - - - c3 - - - a#2 - - -")
    hook2 = ("c3 - - - g#2 - - - f2 - - - g2 - g#2 - "
             "a#2 - - - c3 - c#3 - c3 - - - - - - -")

    def reese(p, chords, slide=True):
        per = 64 // len(chords)
        roots = {5: "f1", 1: "c#2", 8: "g#1", 3: "d#1"}
        for i, (pc, q) in enumerate(chords):
            r = i * per
            p.n(r, 1, roots.get(pc, "f1"), RS)
            if slide:
                p.n(r + 10, 1, roots.get(pc, "f1").replace("1", "2"), None, "305")
                for k in range(r + 11, r + 14):
                    p.fx(k, 1, "300")
                p.fx(r + 14, 1, "204")
                p.fx(r + 15, 1, "204")
        return p

    # 0 intro: pad and bell, no drums
    p = Pat()
    pads(p, 2, padset, P)
    ramp(p, 2, 0, 64, 8, 1)
    mel(p, 3, BL, hook, vib=None)
    p.gfx(0, "FAC")
    p0 = s.pattern(p, "intro: pad and bell")
    # 1 intro 2: hats and sub
    p = Pat()
    pads(p, 2, padset, P, fx="C30")
    drums(p, 0, "..h...h...h...hh", kit)
    bass(p, 1, SUB, P, "r...............", lo=note("c1"))
    mel(p, 3, BL, hook2)
    p1 = s.pattern(p, "intro 2: hats and sub")
    # 2 build: snare roll accelerating (retrigger)
    p = Pat()
    pads(p, 2, padset, P, fx="C30")
    for r in range(0, 32, 4):
        p.n(r, 0, "c2", SN, "C%02X" % (20 + r))
    for r in range(32, 48, 2):
        p.n(r, 0, "c2", SN, "E93")
    for r in range(48, 64):
        p.n(r, 0, "c2", SN, "E92" if r < 60 else "E91")
    bass(p, 1, SUB, P, "r...............", lo=note("c1"))
    p.gfx(48, "801")
    p2 = s.pattern(p, "build: snare roll")
    # 3 drop: the break straight, reese
    p = Pat()
    chop(p, 0, BK, STRAIGHT)
    p.n(0, 0, "c2", CR)
    reese(p, P)
    pads(p, 2, padset, P, fx="C18")
    mel(p, 3, BL, hook)
    p.gfx(0, "802")
    p3 = s.pattern(p, "drop: break and reese")
    # 4 drop, the break chopped
    p = Pat()
    chop(p, 0, BK, CHOPPED)
    reese(p, P)
    mel(p, 3, BL, hook2)
    p4 = s.pattern(p, "drop: chopped break")
    # 5 fill bar: chopped harder, snare retriggers, a sync on the fill
    p = Pat()
    chop(p, 0, BK, CHOPPED[:24])
    for r in range(48, 64, 2):
        p.n(r, 0, "c2", SN, "E93" if r < 56 else "E91")
    reese(p, P, slide=False)
    pads(p, 2, padset, P, fx="C18")
    p.gfx(48, "801")
    p5 = s.pattern(p, "fill")
    # 6 breakdown: pad, bell hook slow, sub
    p = Pat()
    pads(p, 2, padset, chart("Db Eb Fm Fm"), fx="C30")
    bass(p, 1, SUB, chart("Db Eb Fm Fm"), "r...............", lo=note("c1"))
    mel(p, 3, BL, "f3 - - - - - - - d#3 - - - - - - - c3 - - - - - - - g#2 - - - - - - -",
        step=2)
    drums(p, 0, "h.......h.......", kit)
    p6 = s.pattern(p, "breakdown")
    # 7 second drop: half-time chop, reese low with slides
    p = Pat()
    chop(p, 0, BK, [0, None, 2, None, 8, None, 12, 14] * 4)
    reese(p, P)
    mel(p, 3, BL, "c3 - c3 - g#2 - f2 - g2 - g#2 - a#2 - c3 - "
                  "c#3 - c3 - a#2 - g#2 - g2 - f2 - - - - -", step=2)
    p.gfx(0, "802")
    p7 = s.pattern(p, "second drop: half-time chop")
    # 8 outro: the break alone, then the pad closes
    p = Pat()
    chop(p, 0, BK, STRAIGHT[:16])
    pads(p, 2, padset, chart("Fm Fm Fm Fm"), fx="C30")
    ramp(p, 2, 32, 64, 40, -1)
    bass(p, 1, SUB, chart("Fm Fm Fm Fm"), "r...............", lo=note("c1"))
    p.clear(1, 32)
    p.fx(32, 1, "C00")
    mel(p, 3, BL, "c3 - - - g#2 - - - f2 - - - - - - -", step=2)
    p8 = s.pattern(p, "outro")
    # after the breakdown the chopped drop carries a second, low bell line on the free pad
    # voice, moving while the hook holds (F Eb / Ab C / C Eb / G Bb)
    p = s.patterns[p4].copy()
    weave(p, 2, BL, "- - f2 - - - d#2 - - - g#1 - - - c2 - "
                    "- - c2 - - - d#2 - - - g2 - - - a#1 -", vol=0x22)
    p4c = s.pattern(p, "drop: chopped break with the low counter-line")
    s.order = [p0, p1, p2, p3, p4, p3, p5, p4, p3, p4, p5, p6, p6, p2, p7, p4c, p7,
               p5, p3, p4c, p3, p5, p7, p4c, p8]
    return s
