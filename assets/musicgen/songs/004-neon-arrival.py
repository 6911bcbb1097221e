"""Neon Arrival: driving synth techno in A minor at 128. Four-on-the-floor with the clap
baked onto the kick, an offbeat acid bass, gated chord stabs and a saw lead whose hook
(E E D E G / A G E D C) comes back an octave up after the build."""
from compose import Pat, Song, chart, drums, mel, bass, pads, shift, ramp, weave
import instruments as I


def build():
    s = Song("quavel.004", "Neon Arrival", 128)
    s.notes = ["driving synth techno, A minor, 128 bpm, speed 6 (four rows a beat)",
               "ch1 drums, ch2 acid bass, ch3 stabs and pads, ch4 saw lead"]
    K, C, H, O, B, SM, SJ, L, PM, PJ, R, CR, KC, PK = range(1, 15)
    s.sample(K, "kick", I.KICK)
    s.sample(C, "clap", I.CLAP)
    s.sample(H, "hat", I.HAT)
    s.sample(O, "open hat", I.OPENHAT)
    s.sample(B, "acid bass", I.ACID)
    s.sample(SM, "stab minor", I.r(I.STAB, chord="0,3,7"))
    s.sample(SJ, "stab major", I.r(I.STAB, chord="0,4,7"))
    s.sample(L, "saw lead", I.r(I.SAWLEAD, vol=44))
    s.sample(PM, "pad minor", I.r(I.PAD, chord="0,3,7,12", vol=40))
    s.sample(PJ, "pad major", I.r(I.PAD, chord="0,4,7,12", vol=40))
    s.sample(R, "riser", I.RISER)
    s.sample(CR, "crash", I.CRASH)
    s.sample(KC, "kick+clap", "wave=break seq=1+2 step=768")
    s.sample(PK, "pluck", I.r(I.PLUCK, damp=0.35, vol=40))
    kit = {"k": (K, "c2", None), "x": (KC, "c2", None), "s": (C, "c2", None),
           "h": (H, "c3", "C20"), "H": (H, "c3", "C30"), "o": (O, "c3", "C28")}
    stabs = {"m": SM, "M": SJ}
    padset = {"m": PM, "M": PJ}
    A = chart("Am F C G")
    Bc = chart("F G Am Am")
    hook = ("e2 . e2 d2 e2 - g2 - a2 - g2 e2 - d2 c2 - "
            "e2 - - c2 d2 - e2 - d2 - b1 - g1~ - - -")
    answer = ("e2 . e2 d2 e2 - g2 - a2 - c3 b2 - a2 g2 - "
              "e2 - g2 - a2 - b2 - b2 - - - d3 - b2 -")
    theme_b = ("c3 - - a2 - - c3 - d3 - - b2 - - g2 - "
               "e3 - - - d3 - c3 - a2 - - - - - - .")

    # 0 intro: kick and hats, the pad swells in
    p = Pat()
    drums(p, 0, "k...k...k...k...k...k...k...k.h.k...k.h.k.h.k.h.k.h.k.hhk.hHk.hH", kit)
    pads(p, 2, padset, A)
    ramp(p, 2, 0, 64, 8, 1)
    p.gfx(0, "F80")
    p0 = s.pattern(p, "intro: kick, hats, pad swell")

    # 1 intro 2: the acid bass comes in
    p = Pat()
    drums(p, 0, "k.h.k.h.k.h.k.hh", kit)
    bass(p, 1, B, A, "..r...r...r...r.")
    pads(p, 2, padset, A, fx="C20")
    p.gfx(60, "801")
    p1 = s.pattern(p, "intro 2: bass enters")

    # 2 A: the hook
    main = Pat()
    drums(main, 0, "k.h.x.h.k.h.x.hok.h.x.h.k.hhx.ho", kit)
    bass(main, 1, B, A, "..r.o.r..rr.o.rf")
    pads(main, 2, stabs, A, rhythm="..x...x...x..x.x", fx="EC3")
    p = main.copy()
    mel(p, 3, L, hook, vib="412", vib_delay=3)
    p2 = s.pattern(p, "A: the hook")

    # 3 A': the answer
    p = main.copy()
    mel(p, 3, L, answer, vib="412", vib_delay=3)
    p.gfx(56, "801")
    p3 = s.pattern(p, "A': the answer")

    # 4 B: second theme over F G Am
    p = Pat()
    drums(p, 0, "k.h.x.h.k.h.x.hhk.h.x.h.k.hhx.hH", kit)
    bass(p, 1, B, Bc, "r.r.o.r.r.r.o.rr")
    pads(p, 2, stabs, Bc, rhythm="x..x..x...x..x..", fx="EC4")
    mel(p, 3, L, theme_b, vib="423", vib_delay=2)
    p4 = s.pattern(p, "B: second theme")

    # 5 break: pads, the theme soft and slow, no kick
    p = Pat()
    drums(p, 0, "........h.......", kit)
    pads(p, 2, padset, A, fx="C30")
    bass(p, 1, B, A, "r...............")
    mel(p, 3, L, "e2 - - - - - g2 - a2 - - - g2 - e2 - "
                 "c2 - - - d2 - e2 - d2 - - - - - - .", step=2, vib="424", vib_delay=2, vol=40)
    p.gfx(0, "802")
    p5 = s.pattern(p, "break")

    # 6 build: clap roll (retrigger), riser sliding up
    p = Pat()
    drums(p, 0, "k...k...k...k...k...k...k...k...", kit)
    for r in range(32, 48, 2):
        p.n(r, 0, "c2", C, "C%02X" % (24 + (r - 32)))
    for r in range(48, 64):
        p.n(r, 0, "c2", C, "E93" if r < 56 else "E92")
    p.n(60, 0, "c2", C, "E91")
    bass(p, 1, B, A, "r.r.r.r.r.r.r.r.")
    p.n(16, 2, "c2", R)
    for r in range(17, 64):
        p.fx(r, 2, "101")
    p.gfx(48, "801")
    p.gfx(56, "801")
    p6 = s.pattern(p, "build: clap roll and riser")

    # 7 drop: everything, hook an octave up
    drop = Pat()
    drums(drop, 0, "x.h.x.h.x.h.x.hox.h.x.h.x.hhx.ho", kit)
    drop.n(0, 0, "c2", KC)
    bass(drop, 1, B, A, "..r.o.r..rr.o.rf")
    pads(drop, 2, stabs, A, rhythm="x.x...x...x..x.x", fx="EC3")
    drop.n(0, 2, "c2", CR, "C30")
    p = drop.copy()
    mel(p, 3, L, shift(hook), vib="412", vib_delay=3)
    p.gfx(0, "802")
    p7 = s.pattern(p, "drop: hook up an octave")

    p = drop.copy()
    mel(p, 3, L, shift("e2 . e2 d2 e2 - g2 - a2 - g2 a2 - b2 g2 - "
                           "e2 - g2 - a2 - b2 - b2 - - - g2 - e2 -"), vib="412", vib_delay=3)
    p.gfx(32, "801")
    p8 = s.pattern(p, "drop 2: answer up an octave")

    # 9 outro: kick and bass thin out, the last chord fades
    p = Pat()
    drums(p, 0, "k.h.k.h.k.h.k.h.k.h.k.h.k.h.k.h.k...k...k...k...k...............", kit)
    bass(p, 1, B, chart("Am F G Am"), "..r...r...r...r.")
    p.clear(1, 56)
    p.n(48, 2, "a1", PM, "C30")
    for r in range(52, 64):
        p.fx(r, 2, "A02")
    mel(p, 3, L, "e2 . e2 d2 e2 - g2 - a2 - g2 e2 - d2 c2 - "
                 "d2 - b1 - g1 - - - a1 - - - - - - -", vib="412", vib_delay=3)
    for r in range(50, 64):
        p.fx(r, 3, "614")
    p9 = s.pattern(p, "outro: fade to the last A minor")

    # second half: a plucked counter-line threads through the gaps between the stabs, a
    # broken chord line (E A C B / A F A C / G E G C / B D B G) under the hook
    counter = ("- - e2 - a2 - c3 b2 - - a2 - f2 - a2 c3 "
               "- - g2 - e2 - g2 c3 - - b2 - d3 - b2 g2 ")
    p = s.patterns[p3].copy()
    weave(p, 2, PK, counter * 2, vol=0x1C)
    p3c = s.pattern(p, "A' with the plucked counter-line")
    p = s.patterns[p7].copy()
    weave(p, 2, PK, counter * 2, vol=0x24)
    p7c = s.pattern(p, "drop again, with the counter-line")
    p = s.patterns[p8].copy()
    weave(p, 2, PK, counter * 2, vol=0x24)
    # a tom-like fill of kick and clap into the outro
    for r, smp in ((56, KC), (58, C), (59, C), (60, KC), (61, C), (62, C), (63, C)):
        p.n(r, 0, "c2", smp, "C%02X" % (0x28 + (r - 56) * 3))
    p8c = s.pattern(p, "drop 2 again, counter-line and a fill")
    s.order = [p0, p1, p2, p3, p2, p4, p5, p6, p7, p8, p4, p3c, p6, p7c, p8c, p9]
    return s
