"""Tin Soldiers: a march in D major at 112. Snare rolls are retriggers (E9y) that swell
with fine volume steps (EAy), a drum bar repeats with a pattern loop (E6y), the tuba
plays oom-pah, the fife leads (A F# A D / B A G F#) and a glockenspiel doubles it in the
trio, which moves to G major."""
from compose import Pat, Song, chart, mel, bass, pads, note, weave
import instruments as I


def build():
    s = Song("quavel.011", "Tin Soldiers", 112)
    s.gain = 1.25
    s.notes = ["a march, D major, 112 bpm, speed 6 (two beats a bar of eight rows)",
               "ch1 snare and bass drum, ch2 tuba, ch3 brass chords or glockenspiel, ch4 fife"]
    BD, SN, CY, TU, FI, GL, BM, B7 = range(1, 9)
    s.sample(BD, "bass drum", I.r(I.TOM, root=70, decay=0.25, len=0.6, vol=56))
    s.sample(SN, "snare", I.r(I.SNARE, decay=0.05, noise_decay=0.07, root=240, vol=50))
    s.sample(CY, "cymbal", I.r(I.CRASH, len=1.2, decay=0.4, vol=36))
    s.sample(TU, "tuba", I.r(I.TUBA, vol=58))
    s.sample(FI, "fife", I.r(I.FLUTE, harm="1,0.5,0.25,0.1", noise=0.06, vol=46))
    s.sample(GL, "glockenspiel", I.r(I.BELL, fm_ratio=5, fm_index=1.2, decay=0.4, vol=34))
    s.sample(BM, "brass major", I.r(I.BRASS, chord="0,4,7", vol=34))
    s.sample(B7, "brass 7", I.r(I.BRASS, chord="0,4,7,10", vol=34))
    brass = {"M": BM, "7": B7}
    A = chart("D D G A D A7 D D")
    A2 = chart("D D A A G A7 D D")
    TR = chart("G G D7 D7 G D7 G G")
    TR2 = chart("G G C D7 G D7 G G")
    fife = ("a2 - f#2 a2 d3 - a2 - b2 - a2 g2 f#2 - e2 - "
            "f#2 a2 d3 a2 b2 g2 e2 c#2 d2 - - - . - a1 -")
    fife2 = ("a2 - f#2 a2 d3 - f#3 - e3 - d3 c#3 b2 - a2 - "
             "b2 - g2 - e2 - c#3 - d3 - - - . - - -")
    trio = ("d3 - b2 - g2 - b2 d3 c3 - a2 - f#2 - a2 - "
            "b2 d3 g3 d3 e3 c3 a2 f#2 g2 - - - . - d2 -")

    def drum(p, roll_last=True):
        for r in range(0, 64, 8):
            p.n(r, 0, "c2", BD)
            p.n(r + 4, 0, "c2", SN)
            p.n(r + 6, 0, "c2", SN, "C20")
        if roll_last:
            p.n(56, 0, "c2", SN, "E93")
            for r in range(57, 64):
                p.fx(r, 0, "EA2")
            p.n(60, 0, "c2", SN, "E92")

    def oompah(p, chords):
        bass(p, 1, TU, chords, "r...f...", lo=note("d1"))

    def brass_chords(p, chords):
        pads(p, 2, brass, chords, rhythm="..x...x.", fx="EC3", lo=note("g1"))

    # 0 drum call: one bar, looped four times (pattern loop), then a roll
    p = Pat()
    p.fx(0, 0, "E60")
    p.n(0, 0, "c2", BD)
    p.n(4, 0, "c2", SN)
    p.n(5, 0, "c2", SN, "C18")
    p.n(6, 0, "c2", SN, "C20")
    p.n(7, 0, "c2", SN, "E63")
    for r in range(8, 16, 1):
        p.n(r, 0, "c2", SN, "E93" if r < 12 else "E92")
    p.n(8, 2, "c2", CY, "C18")
    p.gfx(0, "F70")
    p.gfx(12, "801")
    p.gfx(15, "D00")
    p0 = s.pattern(p, "drum call (looped bar and roll), 16 rows")
    # 1 A: fife tune
    p = Pat()
    drum(p)
    oompah(p, A)
    brass_chords(p, A)
    mel(p, 3, FI, fife, vib="443", vib_delay=2)
    p.n(0, 2, "c2", CY)
    p.gfx(0, "802")
    p1 = s.pattern(p, "A: fife")
    p = Pat()
    drum(p)
    oompah(p, A2)
    brass_chords(p, A2)
    mel(p, 3, FI, fife2, vib="443", vib_delay=2)
    p.gfx(56, "801")
    p2 = s.pattern(p, "A2: fife climbs")
    # 3 trio in G: glockenspiel doubles the tune
    p = Pat()
    drum(p, roll_last=False)
    oompah(p, TR)
    mel(p, 3, FI, trio, vib="443", vib_delay=2)
    mel(p, 2, GL, trio)
    p3 = s.pattern(p, "trio: fife and glockenspiel")
    p = Pat()
    drum(p)
    oompah(p, TR2)
    mel(p, 3, FI, "d3 - b2 - g2 - b2 d3 e3 - c3 - a2 - c3 - "
                  "b2 - a2 - g2 - f#2 - g2 - - - . - - -", vib="443", vib_delay=2)
    brass_chords(p, TR2)
    p.gfx(56, "801")
    p4 = s.pattern(p, "trio 2")
    # 5 drum break: rolls that swell and fall away (fine volume)
    p = Pat()
    for bar in range(4):
        r = bar * 16
        p.n(r, 0, "c2", BD)
        p.n(r + 4, 0, "c2", SN, "C18")
        for k in range(r + 5, r + 12):
            p.fx(k, 0, "EA3")
        p.n(r + 12, 0, "c2", SN, "E93")
        for k in range(r + 13, r + 16):
            p.fx(k, 0, "EB4")
    oompah(p, chart("D A D A"))
    p.gfx(0, "801")
    p5 = s.pattern(p, "drum break")
    # 6 ending: the tune's last line, full stop on the cymbal
    p = Pat()
    drum(p, roll_last=False)
    oompah(p, chart("D A7 D D D D D D"))
    brass_chords(p, chart("D A7 D D D D D D"))
    mel(p, 3, FI, "f#2 a2 d3 a2 b2 g2 e2 c#2 d2 - - - a2 - - - d3 - - - - - - - - - - - - - - .",
        vib="443", vib_delay=2)
    p.clear(0, 32).clear(1, 32).clear(2, 32)
    p.n(32, 0, "c2", CY)
    p.n(32, 1, "d1", TU)
    p.n(32, 2, "d2", BM)
    for r in range(33, 64):
        p.fx(r, 2, "EB2")
    p.gfx(32, "802")
    p6 = s.pattern(p, "ending")
    # 7 the A tune again with brass louder and the glockenspiel
    p = Pat()
    drum(p)
    oompah(p, A)
    mel(p, 2, GL, fife)
    mel(p, 3, FI, fife, vib="443", vib_delay=2)
    p.gfx(0, "802")
    p7 = s.pattern(p, "A with glockenspiel")
    # after the drum break the climbing strain gets a descant: the glockenspiel on the
    # beats, above the fife, between the brass chords on the offbeats
    descant = ("f#3 a3 a3 - a3 e3 - c#3 "
               "d3 g3 g3 e3 f#3 a3 f#3 d3")
    p = s.patterns[p2].copy()
    weave(p, 2, GL, descant, step=4, vol=0x24)
    p2d = s.pattern(p, "A2 with the glockenspiel descant")
    s.order = [p0, p1, p2, p1, p2, p3, p4, p3, p4, p5, p0, p7, p2d, p7, p2d, p1, p6]
    return s
