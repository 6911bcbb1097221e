"""Glass Lantern: a ballad in G major at 76. A piano plays broken chords and the verse
tune (B A G A / F# G A D), strings take the chorus with vibrato, a soft kit enters late,
and the last chorus slows down (tempo steps) into a held chord (pattern delay)."""
from compose import Pat, Song, chart, mel, bass, note, in_range, chord_tone, weave
import instruments as I


def broken(p, ch, smp, chords, figure=(0, 1, 2, 3, 2, 1, 2, 1), lo=note("g1"), vol=None):
    """Broken chords: chord tones by degree, one per two rows."""
    per = 64 // len(chords)
    for r in range(0, 64, 2):
        pc, q = chords[r // per]
        root = in_range(pc, lo)
        deg = figure[(r % per) // 2 % len(figure)]
        p.n(r, ch, min(35, chord_tone(root, q, deg)), smp, ("C%02X" % vol) if vol else None)
    return p


def build():
    s = Song("quavel.009", "Glass Lantern", 76)
    s.gain = 1.25
    s.notes = ["ballad, G major, 76 bpm, speed 6",
               "ch1 soft kit and bell, ch2 bass, ch3 piano or strings, ch4 melody"]
    PN, SM, SJ, SL, BS, KS, BR, BL = range(1, 9)
    s.sample(PN, "piano", I.r(I.PIANO, vol=48))
    s.sample(SM, "strings minor", I.r(I.STRINGS, chord="0,3,7", vol=38))
    s.sample(SJ, "strings major", I.r(I.STRINGS, chord="0,4,7", vol=38))
    s.sample(SL, "solo strings", I.r(I.STRINGS, root=261.63, voices=3, detune=6,
                                     cutoff=2600, attack=0.12, vol=46))
    s.sample(BS, "bass", I.r(I.TRIBASS, vol=52))
    s.sample(KS, "soft kick", I.r(I.KICK_SOFT, vol=44))
    s.sample(BR, "brush", I.r(I.BRUSH, vol=36))
    s.sample(BL, "celesta", I.r(I.BELL, fm_ratio=4, fm_index=1.5, decay=0.5, vol=30))
    strings = {"M": SJ, "m": SM}
    V = chart("G D Em C")
    V2 = chart("Am D G G")
    C = chart("C D Bm Em")
    C2 = chart("Am D G G")
    verse = ("b2 - a2 g2 a2 - - - f#2 - g2 a2 d2 - - - "
             "g2 - f#2 e2 b2 - a2 g2 e2 - - - - - . -")
    verse2 = ("c3 - b2 a2 b2 - a2 g2 a2 - - - f#2 - d2 - "
              "g2 - - - - - - - - - - - - - . -")
    chorus = ("e3 - - d3 c3 - b2 c3 d3 - - c3 b2 - a2 b2 "
              "b2 - - a2 f#2 - e2 f#2 g2 - - - - - - -")
    chorus2 = ("c3 - - b2 a2 - g2 a2 d3 - - c3 b2 - a2 - "
               "g2 - - - b2 - d3 - g3 - - - - - - -")

    def kit(p, busy=False):
        for bar in range(4):
            r = bar * 16
            p.n(r, 0, "c2", KS)
            p.n(r + 8, 0, "c2", BR)
            if busy:
                p.n(r + 10, 0, "c2", KS, "C20")
                p.n(r + 14, 0, "c2", BR, "C18")

    def strings_pad(p, chords, vol=0x24):
        per = 64 // len(chords)
        for i, (pc, q) in enumerate(chords):
            p.n(i * per, 2, in_range(pc, note("f#1")), strings[q], "C%02X" % vol)

    # 0 intro: piano alone, then the celesta
    p = Pat()
    broken(p, 2, PN, V, vol=0x28)
    for r in (0, 16, 32, 48):
        p.n(r + 12, 3, "d3", BL)
    p.gfx(0, "F4C")
    p0 = s.pattern(p, "intro: piano")
    # 1 verse
    p = Pat()
    broken(p, 2, PN, V, vol=0x24)
    bass(p, 1, BS, V, "r.......f.......", lo=note("e1"))
    mel(p, 3, PN, verse)
    p1 = s.pattern(p, "verse")
    # 2 verse 2
    p = Pat()
    broken(p, 2, PN, V2, vol=0x24)
    bass(p, 1, BS, V2, "r.......f.......", lo=note("e1"))
    mel(p, 3, PN, verse2)
    p.gfx(56, "801")
    p2 = s.pattern(p, "verse 2")
    # 3 chorus: strings
    p = Pat()
    strings_pad(p, C)
    bass(p, 1, BS, C, "r.......r...f...", lo=note("e1"))
    mel(p, 3, SL, chorus, vib="324", vib_delay=3)
    kit(p)
    p.gfx(0, "802")
    p3 = s.pattern(p, "chorus: strings")
    p = Pat()
    strings_pad(p, C2)
    bass(p, 1, BS, C2, "r.......r...f...", lo=note("e1"))
    mel(p, 3, SL, chorus2, vib="324", vib_delay=3)
    kit(p)
    p4 = s.pattern(p, "chorus 2")
    # 5 interlude: piano answers, half length
    p = Pat()
    broken(p, 2, PN, chart("Em C"), figure=(0, 2, 4, 2), vol=0x24)
    bass(p, 1, BS, chart("Em C"), "r...............", lo=note("e1"))
    mel(p, 3, BL, "g3 - - - f#3 - e3 - b2 - - - - - - -", step=2)
    p.gfx(31, "D00")
    p5 = s.pattern(p, "interlude, half length")
    # 6 verse with the kit and strings under the piano tune
    p = Pat()
    strings_pad(p, V, vol=0x1C)
    bass(p, 1, BS, V, "r.......f...r...", lo=note("e1"))
    mel(p, 3, PN, verse)
    kit(p, busy=True)
    p6 = s.pattern(p, "verse with kit")
    p = Pat()
    strings_pad(p, V2, vol=0x1C)
    bass(p, 1, BS, V2, "r.......f...r...", lo=note("e1"))
    mel(p, 3, PN, verse2)
    kit(p, busy=True)
    p.n(56, 0, "c2", BR, "E93")
    p.gfx(56, "801")
    p7 = s.pattern(p, "verse 2 with kit")
    # 8 last chorus: slowing down, held last chord
    p = Pat()
    strings_pad(p, C2, vol=0x2C)
    bass(p, 1, BS, C2, "r.......r...f...", lo=note("e1"))
    mel(p, 3, SL, chorus2, vib="324", vib_delay=3)
    kit(p)
    p.clear(0, 48)
    for r, t in ((32, "F48"), (40, "F44"), (48, "F40"), (52, "F3C")):
        p.fx(r, 1, t, force=True)
    p.fx(48, 0, "EE3")
    for r in range(50, 64):
        p.fx(r, 2, "EB2")
    p8 = s.pattern(p, "last chorus, slowing")
    # 9 coda: piano alone, short
    p = Pat()
    broken(p, 2, PN, chart("G G"), figure=(0, 1, 2, 3, 4, 3, 2, 1), vol=0x20)
    p.clear(2, 32)
    p.n(32, 3, "g2", PN)
    p.n(32, 1, "g1", BS)
    p.n(36, 0, "d3", BL, "C18")
    p.gfx(0, "F44")
    p9 = s.pattern(p, "coda")
    # the chorus after the full verse: the piano sings a counter-line in the kit's voice
    # between the kick and the brush, a slower line that moves against the strings' tune
    # (rising under its falls, sixths and thirds below it) and leads into each chord
    counter = ("- g2 - - - a2 - g2 - f#2 - - - d2 - f#2 "
               "- d2 - - - b1 - d2 - e2 - - - b1 - d2 ")
    counter2 = ("- e2 - - - c2 - e2 - f#2 - - - d2 - f#2 "
                "- d2 - - - g2 - - - b2 - a2 - g2 - d2 ")
    p = s.patterns[p3].copy()
    weave(p, 0, PN, counter, vol=0x1C)
    p3c = s.pattern(p, "chorus with the piano counter-line")
    p = s.patterns[p4].copy()
    weave(p, 0, PN, counter2, vol=0x1C)
    p4c = s.pattern(p, "chorus 2 with the piano counter-line")
    s.order = [p0, p1, p2, p3, p4, p5, p1, p2, p3, p4, p5, p6, p7, p3c, p4c, p8, p9]
    return s
