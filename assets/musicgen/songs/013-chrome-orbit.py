"""Chrome Orbit: the animation's pulse, hypnotic, in F# minor at 120. A bass pulse in
sixteenths, an arpeggiated bell (0xy) that turns like the object on screen, a bar that
repeats through a pattern loop, and a position jump back to the start for ever."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note, arps as chord_arps
import instruments as I


def build():
    s = Song("quavel.013", "Chrome Orbit", 120)
    s.notes = ["hypnotic pulse, F# minor, 120 bpm, speed 6; loops for the animation"]
    K, H, BS, AR, PM, PJ, BL = range(1, 8)
    s.sample(K, "kick", I.r(I.KICK, decay=0.12))
    s.sample(H, "hat", I.r(I.HAT, vol=34))
    s.sample(BS, "pulse bass", I.r(I.ACID, cutoff=700, cutoff_end=200, reso=0.5, decay=0.1,
                                   sustain=0.2, len=0.3, vol=50))
    s.sample(AR, "chrome arp", I.r(I.CHIPARP, pw=0.3, vol=28))
    s.sample(PM, "pad minor", I.r(I.PAD, chord="0,3,7,10", vol=34))
    s.sample(PJ, "pad major", I.r(I.PAD, chord="0,4,7,11", vol=34))
    s.sample(BL, "glint", I.r(I.BELL, fm_ratio=7, fm_index=2, decay=0.3, vol=30))
    kit = {"k": (K, "c2", None), "h": (H, "c3", None), "H": (H, "c3", "C18")}
    padset = {"m": PM, "M": PJ}
    C = chart("F#m D A E")

    def arps(p, chords):
        chord_arps(p, 2, AR, chords, lo=note("f#2"), every=4)

    # 0 pulse: bass and arp only
    p = Pat()
    bass(p, 1, BS, C, "rrorrrorrrorrror", lo=note("f#1"))
    arps(p, C)
    p.gfx(0, "F78")
    p0 = s.pattern(p, "pulse")
    # 1 the beat joins
    p = Pat()
    bass(p, 1, BS, C, "rrorrrorrrorrror", lo=note("f#1"))
    arps(p, C)
    drums(p, 0, "k.h.k.hHk.h.k.hH", kit)
    p1 = s.pattern(p, "beat")
    # 2 orbit: pad and glints, bell line
    p = Pat()
    bass(p, 1, BS, C, "r.orr.orr.orr.or", lo=note("f#1"))
    pads(p, 2, padset, C, fx="C24")
    drums(p, 0, "k.h.k.hHk.h.k.hH", kit)
    mel(p, 3, BL, "c#3 - a2 - f#2 - a2 - d3 - a2 - f#2 - a2 - "
                  "c#3 - a2 - e2 - a2 - b2 - g#2 - e2 - g#2 -")
    p2 = s.pattern(p, "orbit: pad and glints")
    # 3 a held bar repeated with a pattern loop, then the turn
    p = Pat()
    bass(p, 1, BS, chart("F#m F#m D E"), "rrorrrorrrorrror", lo=note("f#1"))
    arps(p, chart("F#m F#m D E"))
    drums(p, 0, "k.h.k.hHk.h.k.hH", kit)
    p.fx(0, 3, "E60")
    p.fx(15, 3, "E61")
    mel(p, 3, BL, "f#3 - - - c#3 - - - a2 - - - c#3 - - - ", start=16)
    p3 = s.pattern(p, "loop: one bar twice, then the turn")
    # 4 return: all, and back to the start
    p = Pat()
    bass(p, 1, BS, C, "rrorrrorrrorrror", lo=note("f#1"))
    arps(p, C)
    drums(p, 0, "k.h.k.hHk.h.k.hHk.h.k.hHk.h.kkhh", kit)
    mel(p, 3, BL, "c#3 - a2 - f#2 - a2 - d3 - a2 - f#2 - a2 - "
                  "c#3 - a2 - e2 - a2 - b2 - g#2 - e2 - - -")
    p.gfx(63, "B00")
    p4 = s.pattern(p, "return, jumps back to the start")
    s.order = [p0, p1, p2, p3, p4]
    return s
