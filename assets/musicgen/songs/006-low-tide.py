"""Low Tide: slow ambient in D minor at 70. Long string pads that breathe with tremolo,
a sine sub, the sea as filtered noise, a bell that echoes, and a flute theme (A F G A C)
that fades on vibrato. Some patterns end half way (Dxx) to keep the phrases breathing."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note, ramp
import instruments as I


def build():
    s = Song("quavel.006", "Low Tide", 70)
    s.notes = ["slow ambient, D minor, 70 bpm, speed 6",
               "ch1 sea and soft pulse, ch2 sub bass, ch3 pads, ch4 flute and bell"]
    KS, SH, SUB, PM, PJ, BL, FL, SEA, RIM = range(1, 10)
    s.sample(KS, "soft kick", I.r(I.KICK_SOFT, vol=48))
    s.sample(SH, "shaker", I.r(I.SHAKER, vol=28))
    s.sample(SUB, "sub", I.r(I.SUB, vol=54))
    s.sample(PM, "pad minor", I.r(I.STRINGS, chord="0,3,7,12", vol=44))
    s.sample(PJ, "pad major", I.r(I.STRINGS, chord="0,4,7,12", vol=44))
    s.sample(BL, "glass bell", I.r(I.BELL, echo=0.43, echo_fb=0.45, len=3.0, vol=34))
    s.sample(FL, "flute", I.r(I.FLUTE, vol=46))
    s.sample(SEA, "sea", "wave=noise len=3.0 loop=0.6 filter=lp cutoff=500 lfo=0.3 "
             "lfo_depth=0.7 attack=0.5 xfade=0.5 vol=30")
    s.sample(RIM, "rim", "wave=tri root=900 len=0.08 decay=0.015 sustain=0 noise=0.3 vol=26")
    kit = {"k": (KS, "c2", None), "h": (SH, "c3", None), "r": (RIM, "c2", None),
           "K": (KS, "c2", "C28")}
    padset = {"m": PM, "M": PJ}
    A = chart("Dm Bb F C")
    B = chart("Gm Bb Dm A")
    theme = ("a2 - - - f2 - g2 a2 c3 - - - a2 - g2 f2 "
             "e2 - - - f2 - g2 - e2 - - - - - - .")
    theme2 = ("d3 - - - c3 - a#2 - a2 - - - g2 - f2 - "
              "f2 - - - e2 - d2 - c#2 - - - - - - .")
    bells = "d3 - a2 - f2 - a2 - d3 - - - - - - - c3 - g2 - e2 - g2 - c3 - - - - - - -"

    def tremolo_pads(p, chords, depth="724"):
        pads(p, 2, padset, chords, fx="C28")
        for r in range(64):
            if p.c[r][2][0] is None:
                p.fx(r, 2, depth)

    # 0 intro: the sea, the pad swelling in
    p = Pat()
    p.n(0, 0, "c2", SEA, "C10")
    for r in range(1, 64):
        p.fx(r, 0, "EA1")
    pads(p, 2, padset, A)
    ramp(p, 2, 0, 64, 0, 1)
    p.gfx(0, "F46")
    p0 = s.pattern(p, "intro: sea and swell")
    # 1 bells over the pads, half a pattern
    p = Pat()
    tremolo_pads(p, A)
    mel(p, 3, BL, bells, step=1)
    bass(p, 1, SUB, A, "r...............", lo=note("d1"))
    p.gfx(31, "D00")
    p1 = s.pattern(p, "bells, half length")
    pulse = "k.......h...h.r.k.....h.K...h.r."
    # 2 A: the flute theme
    p = Pat()
    tremolo_pads(p, A)
    bass(p, 1, SUB, A, "r.......r.....r.", lo=note("d1"))
    drums(p, 0, pulse, kit)
    mel(p, 3, FL, theme, vib="433", vib_delay=4)
    p2 = s.pattern(p, "A: flute theme")
    # 3 B: second phrase, darker
    p = Pat()
    tremolo_pads(p, B)
    bass(p, 1, SUB, B, "r.......r.......", lo=note("d1"))
    drums(p, 0, pulse, kit)
    mel(p, 3, FL, theme2, vib="433", vib_delay=4)
    p.gfx(48, "801")
    p3 = s.pattern(p, "B: second phrase")
    # 4 tide: the pulse drops away, bells echo
    p = Pat()
    p.n(0, 0, "c2", SEA, "C20")
    tremolo_pads(p, chart("Bb C Dm Dm"), depth="738")
    mel(p, 3, BL, "f3 - c3 - a#2 - c3 - e3 - c3 - g2 - c3 - " * 2, step=1)
    p.gfx(31, "D00")
    p4 = s.pattern(p, "tide: bells and sea, half length")
    # 5 A': the theme returns with the beat, bells answering
    p = Pat()
    tremolo_pads(p, A)
    bass(p, 1, SUB, A, "r.....r.r.....r.", lo=note("d1"))
    drums(p, 0, "k.....h.h...h.r.k.....h.K..hh.r.", kit)
    mel(p, 3, FL, theme, vib="434", vib_delay=4)
    for r in (14, 30, 46):
        p.n(r, 3, "a2", BL, "C20")
    p.gfx(0, "802")
    p5 = s.pattern(p, "A': theme with beat")
    # 6 B': second phrase, flute high
    p = Pat()
    tremolo_pads(p, B)
    bass(p, 1, SUB, B, "r.....r.r.....r.", lo=note("d1"))
    drums(p, 0, "k.....h.h...h.r.k.....h.K..hh.r.", kit)
    mel(p, 3, FL, "d3 - - - f3 - e3 d3 c3 - - - a#2 - a2 g2 "
                  "a2 - - - g2 - f2 - e2 - - - - - - .", vib="434", vib_delay=4)
    p.gfx(56, "801")
    p6 = s.pattern(p, "B': flute high")
    # 7 low water: sub and pad only, half length
    p = Pat()
    pads(p, 2, padset, chart("Gm Gm A A"), fx="C24")
    bass(p, 1, SUB, chart("Gm Gm A A"), "r...............", lo=note("d1"))
    mel(p, 3, FL, "g2 - - - - - - - a2 - - - - - - .", step=2, vib="423", vib_delay=2, vol=32)
    p.gfx(31, "D00")
    p7 = s.pattern(p, "low water, half length")
    # 8 ending: the theme's first bar, then everything fades on vibrato
    p = Pat()
    pads(p, 2, padset, chart("Dm Bb Dm Dm"), fx="C28")
    bass(p, 1, SUB, chart("Dm Bb Dm Dm"), "r...............", lo=note("d1"))
    mel(p, 3, FL, "a2 - - - f2 - g2 a2 d2 - - - - - - - - - - - - - - - - - - - - - - .",
        vib="434", vib_delay=4)
    for r in range(32, 64):
        p.fx(r, 3, "643", force=True)
    ramp(p, 2, 32, 64, 40, -1)
    ramp(p, 1, 32, 64, 54, -2)
    p.n(0, 0, "c2", SEA, "C18")
    for r in range(32, 64):
        p.fx(r, 0, "EB1")
    p8 = s.pattern(p, "ending: fade on vibrato")
    # the theme with the beat, second time: the sub walks down by steps under the pads
    # (D, C on the way to Bb, A under F, G under C), so F and C turn into inversions and
    # the G is already there for the Gm that follows
    p = s.patterns[p5].copy().clear(1)
    for r, nt in ((0, "d2"), (6, "d2"), (8, "d2"), (14, "c2"), (16, "a#1"), (22, "a#1"),
                  (24, "a#1"), (32, "a1"), (38, "a1"), (40, "a1"), (48, "g1"), (54, "g1"),
                  (56, "g1")):
        p.n(r, 1, nt, SUB)
    p5b = s.pattern(p, "A' again, the sub walks down")
    s.order = [p0, p1, p2, p3, p1, p5, p6, p4, p7, p2, p3, p4, p5b, p6, p7, p8]
    return s
