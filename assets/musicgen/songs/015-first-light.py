"""First Light: the finale, in D major at 96. Strings rise from a low D, a choir and bells
join, the drums come in for one lifting phrase (D A Bm G / G A D), and the last chord
swells and fades. It plays once to its end: the show waits for that."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note, ramp
import instruments as I


def build():
    s = Song("quavel.015", "First Light", 96)
    s.notes = ["the finale, D major, 96 bpm, speed 6; ends after about 50 seconds"]
    ST, SN_, CH, BL, BS, K, SN, CR = range(1, 9)
    s.sample(ST, "strings major", I.r(I.STRINGS, chord="0,4,7", vol=42))
    s.sample(SN_, "strings minor", I.r(I.STRINGS, chord="0,3,7", vol=42))
    s.sample(CH, "choir", I.r(I.CHOIR, vol=40))
    s.sample(BL, "bell", I.r(I.BELL, vol=34))
    s.sample(BS, "bass", I.r(I.SUB, vol=54))
    s.sample(K, "kick", I.r(I.KICK_SOFT, vol=50))
    s.sample(SN, "snare", I.r(I.SNARE, vol=40))
    s.sample(CR, "crash", I.r(I.CRASH, vol=36))
    strings = {"M": ST, "m": SN_}
    C = chart("D A Bm G")
    E = chart("G A D D")
    tune = ("f#3 - - - e3 - d3 - e3 - - - c#3 - a2 - "
            "d3 - - - b2 - a2 - b2 - - - g2 - - -")
    tune2 = ("d3 - - - e3 - f#3 - e3 - - - c#3 - e3 - "
             "f#3 - - - - - - - - - - - - - - -")
    # 0 dawn: strings rise from silence
    p = Pat()
    pads(p, 2, strings, C)
    ramp(p, 2, 0, 64, 4, 1)
    bass(p, 1, BS, C, "r...............", lo=note("d1"))
    for r in (8, 24, 40, 56):
        p.n(r, 3, "a2", BL, "C18")
    p.gfx(0, "F60")
    p0 = s.pattern(p, "dawn: strings rise")
    # 1 the choir sings the tune
    p = Pat()
    pads(p, 2, strings, C, fx="C28")
    bass(p, 1, BS, C, "r.......r.......", lo=note("d1"))
    mel(p, 3, CH, tune, vib="323", vib_delay=3)
    p1 = s.pattern(p, "choir tune")
    # 2 drums lift it, bells double the tune
    p = Pat()
    pads(p, 2, strings, C, fx="C30")
    bass(p, 1, BS, C, "r.....r.r.......", lo=note("d1"))
    drums(p, 0, "k.......s.......k.....k.s.....ss", {"k": (K, "c2", None), "s": (SN, "c2", None)})
    p.n(0, 0, "c2", CR)
    mel(p, 3, BL, tune)
    p2 = s.pattern(p, "drums and bells")
    # 3 the peak: choir high over G A D
    p = Pat()
    pads(p, 2, strings, E, fx="C34")
    bass(p, 1, BS, E, "r.....r.r.......", lo=note("d1"))
    drums(p, 0, "k.......s.......k.....k.s...ssss", {"k": (K, "c2", None), "s": (SN, "c2", None)})
    p.n(0, 0, "c2", CR)
    mel(p, 3, CH, tune2, vib="324", vib_delay=3)
    p3 = s.pattern(p, "peak")
    # 4 the last chord swells and fades to nothing
    p = Pat()
    p.n(0, 0, "c2", CR)
    p.n(0, 1, "d1", BS)
    p.n(0, 2, "d2", ST, "C38")
    p.n(0, 3, "d3", CH, "C30")
    for r in range(1, 64):
        p.fx(r, 1, "EB1")
        p.fx(r, 2, "EB1" if r > 16 else "7A2")
        p.fx(r, 3, "621" if r > 24 and r % 4 == 0 else "324")
    p.n(32, 0, "d3", BL, "C20")
    p4 = s.pattern(p, "last chord")
    s.order = [p0, p1, p2, p3, p4]
    return s
