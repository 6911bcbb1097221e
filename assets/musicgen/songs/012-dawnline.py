"""Dawnline: the big one, in E major at 125, and the end credits' loop. A plucked arpeggio
and string pad open; the verse lead glides (tone portamento) over a rolling bass; a build
with a riser and a held pause (pattern delay) drops into a supersaw chorus whose hook
(G# B E D# C# B / F#) lifts; the last chorus jumps back to the verse for ever."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note, in_range, chord_tone, weave
import instruments as I


def arp(p, ch, smp, chords, figure=(0, 1, 2, 3, 2, 1, 2, 3), lo=note("e2"), vol=None):
    per = 64 // len(chords)
    for r in range(0, 64, 2):
        pc, q = chords[r // per]
        root = in_range(pc, lo)
        deg = figure[(r // 2) % len(figure)]
        nt = chord_tone(root, q, deg)
        while nt > 35:
            nt -= 12
        p.n(r, ch, nt, smp, ("C%02X" % vol) if vol else None)
    return p


def build():
    s = Song("quavel.012", "Dawnline", 125)
    s.notes = ["the big one, E major, 125 bpm, speed 6; loops for the end credits",
               "ch1 drums, ch2 bass, ch3 pluck arpeggio / supersaw chords, ch4 lead"]
    K, SN, H, CR, BS, SSM, SSN, LD, PL, STJ, STN, RS, KS = range(1, 14)
    s.sample(K, "kick", I.KICK)
    s.sample(SN, "snare", I.r(I.SNARE, decay=0.1))
    s.sample(H, "hat", I.r(I.HAT, vol=36))
    s.sample(CR, "crash", I.r(I.CRASH, len=1.6))
    s.sample(BS, "bass", I.r(I.ACID, cutoff=900, cutoff_end=300, reso=0.3, drive=1,
                             decay=0.2, sustain=0.5, vol=56))
    s.sample(SSM, "supersaw major", I.r(I.PAD, chord="0,4,7,12", voices=4, detune=14,
                                        cutoff=2400, attack=0.01, len=2.0, loop=0.6, vol=38))
    s.sample(SSN, "supersaw minor", I.r(I.PAD, chord="0,3,7,12", voices=4, detune=14,
                                        cutoff=2400, attack=0.01, len=2.0, loop=0.6, vol=38))
    s.sample(LD, "lead", I.r(I.SAWLEAD, voices=3, detune=9, vol=46))
    s.sample(PL, "pluck", I.r(I.PLUCK, vol=34))
    s.sample(STJ, "strings major", I.r(I.STRINGS, chord="0,4,7", vol=38))
    s.sample(STN, "strings minor", I.r(I.STRINGS, chord="0,3,7", vol=38))
    s.sample(RS, "riser", I.r(I.RISER, len=3.0, attack=2.5))
    s.sample(KS, "kick+snare", "wave=break seq=1+2 step=768")
    kit = {"k": (K, "c2", None), "x": (KS, "c2", None), "s": (SN, "c2", None),
           "h": (H, "c3", None), "H": (H, "c3", "C18"), "c": (CR, "c2", None)}
    saws = {"M": SSM, "m": SSN}
    strings = {"M": STJ, "m": STN}
    C = chart("E B C#m A")
    BRG = chart("C#m A E B")
    hook = ("g#2 - b2 - e3 - d#3 - c#3 - b2 - f#2 - - - "
            "e2 - g#2 - c#3 - b2 - a2 - g#2 - f#2 - e2 -")
    hook2 = ("g#2 - b2 - e3 - f#3 - g#3 - f#3 - e3 - - - "
             "c#3 - e3 - d#3 - b2 - c#3 - - - b2 - - -")
    verse = ("e2 - - - b1~ - - - d#2 - - - f#2~ - - - "
             "g#2 - - - f#2 - e2 - c#2 - - - b1 - - -")
    # 0 intro: pluck arpeggio and strings
    p = Pat()
    arp(p, 2, PL, C)
    pads(p, 1, strings, C, fx="C20")
    p.gfx(0, "F7D")
    p0 = s.pattern(p, "intro: pluck and strings")
    # 1 intro 2: the kick joins, sync on the last beat
    p = Pat()
    arp(p, 2, PL, C)
    pads(p, 1, strings, C, fx="C28")
    drums(p, 0, "k...k...k...k...", kit)
    p.gfx(60, "801")
    p1 = s.pattern(p, "intro 2: kick")
    # 2 verse: bass and a gliding lead
    vpat = Pat()
    arp(vpat, 2, PL, C, vol=0x1C)
    bass(vpat, 1, BS, C, "r.r.o.r.r.r.o.rr", lo=note("e1"))
    drums(vpat, 0, "k.h.x.h.k.h.x.hhk.h.x.h.k.h.x.hH", kit)
    p = vpat.copy()
    mel(p, 3, LD, verse, vib="423", vib_delay=4)
    p2 = s.pattern(p, "verse")
    p = vpat.copy()
    mel(p, 3, LD, "e2 - - - g#2~ - - - f#2 - - - e2 - c#2 - "
                  "b1 - - - c#2 - e2 - f#2 - - - - - - .", vib="423", vib_delay=4)
    p3 = s.pattern(p, "verse 2")
    # 4 build: riser, snare roll, then a held pause before the drop
    p = Pat()
    arp(p, 2, PL, chart("C#m A B B"))
    bass(p, 1, BS, chart("C#m A B B"), "r.r.r.r.r.r.r.r.", lo=note("e1"))
    for r in range(0, 32, 4):
        p.n(r, 0, "c2", SN, "C%02X" % (0x18 + r))
    for r in range(32, 56, 2):
        p.n(r, 0, "c2", SN, "E93" if r < 48 else "E92")
    p.n(24, 3, "c2", RS)
    for r in range(25, 56):
        p.fx(r, 3, "102")
    p.clear(2, 56).clear(1, 56)
    # the stop: one hit and a held B chord, the row held four times as long
    p.n(56, 0, "c2", KS, "EE3")
    p.n(56, 2, "b1", STJ, "C30")
    p.n(56, 1, "b1", BS)
    p.n(56, 3, "d#3", LD, "C20")
    for r in range(57, 64):
        p.fx(r, 3, "EB3")
    p.gfx(48, "801")
    p4 = s.pattern(p, "build: riser, roll and a held pause")
    # 5 chorus: supersaws and the hook
    chorus = Pat()
    pads(chorus, 2, saws, C, rhythm="x.....x.....x...", fx=None)
    bass(chorus, 1, BS, C, "..r...r...r..or.", lo=note("e1"))
    drums(chorus, 0, "x.h.x.h.x.h.x.hhx.h.x.h.x.h.x.hs", kit)
    chorus.n(0, 0, "c2", CR)
    p = chorus.copy()
    mel(p, 3, LD, hook, vib="424", vib_delay=3)
    p.gfx(0, "802")
    p5 = s.pattern(p, "chorus")
    p = chorus.copy()
    p.c[0][0] = [note("c2"), KS, None]
    mel(p, 3, LD, hook2, vib="424", vib_delay=3)
    p6 = s.pattern(p, "chorus 2: the hook lifts")
    # 7 break: strings and the hook slowly, no drums
    p = Pat()
    pads(p, 2, strings, C, fx="C30")
    bass(p, 1, BS, C, "r...............", lo=note("e1"))
    mel(p, 3, LD, "g#2 - - - b2 - - - e3 - - - d#3 - - - c#3 - - - b2 - - - "
                  "f#2 - - - - - - -", step=2, vib="434", vib_delay=2, vol=0x24)
    for r in range(48, 64):
        p.fx(r, 3, "EB2")
    p.gfx(0, "801", prefer=(0,))
    p7 = s.pattern(p, "break: strings")
    # 8 bridge: minor turn
    p = Pat()
    arp(p, 2, PL, BRG)
    bass(p, 1, BS, BRG, "r.r.o.r.r.r.o.rr", lo=note("e1"))
    drums(p, 0, "k.h.x.h.k.h.x.hhk.h.x.h.k.hhx.ss", kit)
    mel(p, 3, LD, "c#3 - - - b2 - - - a2 - - - g#2 - - - "
                  "c#3 - e3 - d#3 - b2 - f#3~ - - - - - - -", vib="424", vib_delay=3)
    for r in range(58, 64):
        p.fx(r, 3, "502", force=True)
    p8 = s.pattern(p, "bridge")
    # 9 last chorus: hook2, then the loop back to the verse
    p = chorus.copy()
    mel(p, 3, LD, hook2, vib="424", vib_delay=3)
    p.gfx(0, "802")
    p.gfx(63, "B02")
    p9 = s.pattern(p, "last chorus, jumps back to the verse")
    # the choruses after the bridge: the supersaws hold half notes, a plucked
    # counter-line answers the hook on the last beat of each bar, each pair leaning into the
    # next chord (F# into B, E into C#m, C# into A, B into E)
    counter = ("- - - - - - g#3 f#3 - - - - - - d#3 e3 "
               "- - - - - - g#3 e3 - - - - - - c#3 b2 ")

    def late(src, label):
        p = s.patterns[src].copy().clear(2)
        pads(p, 2, saws, C, rhythm="x.......x.......")
        weave(p, 2, PL, counter * 2, vol=0x2C)
        # the bass walks down E D# C# A under the same chords: B stands on its third (B/D#)
        # and the line falls by steps into the A
        p.clear(1)
        for bar, nt in enumerate(("e2", "d#2", "c#2", "a1")):
            n = note(nt)
            for k, v in ((2, n), (6, n), (10, n), (13, n + 12), (14, n)):
                p.n(bar * 16 + k, 1, v, BS)
        for r in range(64):  # keep the cues and the jump that lived on this voice
            if s.patterns[src].c[r][2][2] and s.patterns[src].c[r][2][0] is None:
                p.c[r][2][2] = s.patterns[src].c[r][2][2]
        return s.pattern(p, label)

    p5c = late(p5, "chorus, counter-line answers")
    p6c = late(p6, "chorus 2, counter-line answers")
    p9c = late(p9, "last chorus with the counter-line, jumps back to the verse")
    s.order = [p0, p1, p2, p3, p4, p5, p6, p7, p2, p3, p4, p5, p6, p8, p8, p5c, p6c, p4, p5c, p9c]
    return s
