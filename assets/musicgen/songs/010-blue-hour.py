"""Blue Hour: jazz chords with swing in B flat at 116. The swing is in the speeds: each
beat's first eighth lasts 16 ticks and its second 8 (F08 / F04 every two rows), a triplet
feel at an average of six ticks a row. Electric-piano chords (maj7, m7, 7) comp on the
offbeats, a walking upright bass, ride and brushes, and a vibraphone tune with its motor
(tremolo) running: D C Bb G F / Bb D C Eb D."""
from compose import Pat, Song, chart, mel, note, in_range, CHORD_NOTES
import instruments as I


def swing(p, ch=1):
    for r in range(0, 64, 4):
        p.fx(r, ch, "F08", force=True)
        p.fx(r + 2, ch, "F04", force=True)


def walk(p, smp, chords):
    """Walking bass, one note a beat: root, a chord tone, another, then a step into the
    next chord's root."""
    per = 64 // len(chords)
    lo = note("e1")
    for i, (pc, q) in enumerate(chords):
        root = in_range(pc, lo)
        nxt = in_range(chords[(i + 1) % len(chords)][0], lo)
        cn = CHORD_NOTES[q]
        beats = per // 4
        line = [root, root + cn[1], root + cn[2], nxt - 1 if i % 2 == 0 else nxt + 1]
        if beats == 2:
            line = [root, nxt + 2 if nxt + 2 <= 35 else nxt - 2]
        for b in range(beats):
            p.n(i * per + b * 4, 2, max(0, min(35, line[b % len(line)])), smp)


def build():
    s = Song("quavel.010", "Blue Hour", 116)
    s.gain = 1.3
    s.notes = ["jazz chords with swing, B flat major, 116 bpm swung (F08/F04 pairs)",
               "ch1 ride, brushes and kick, ch2 electric piano, ch3 walking bass, ch4 vibes"]
    KS, BR, RD, UB, EM, EN, ED, VB, HP = range(1, 10)
    s.sample(KS, "soft kick", I.r(I.KICK_SOFT, vol=40))
    s.sample(BR, "brush", I.r(I.BRUSH, vol=34))
    # the ride: a dense FM cluster (ratio near the square root of two, a high index, three
    # detuned voices) under bright noise and a high-pass, so it shimmers like metal instead
    # of ringing a pitch
    s.sample(RD, "ride", I.r(I.RIDE, root=610, fm_ratio=1.41, fm_index=9, fm_index_end=4,
                             fm_time=0.5, voices=3, detune=40, noise=0.8, noise_hp=2500,
                             tone=0.35, filter="hp", cutoff=1800, decay=0.45, vol=30))
    s.sample(UB, "upright bass", I.r(I.UPRIGHT, vol=58))
    s.sample(EM, "e.piano maj7", I.r(I.EPIANO, chord="0,4,7,11", vol=34))
    s.sample(EN, "e.piano m7", I.r(I.EPIANO, chord="0,3,7,10", vol=34))
    s.sample(ED, "e.piano 7", I.r(I.EPIANO, chord="0,4,7,10", vol=34))
    s.sample(VB, "vibes", I.r(I.VIBES, vol=46))
    s.sample(HP, "hat pedal", I.r(I.HAT, decay=0.015, vol=26))
    ep = {"M7": EM, "m7": EN, "7": ED}
    A = chart("Bbm7 Gm7 Cm7 F7".replace("Bbm7", "BbM7"))
    A2 = chart("Dm7 G7 Cm7 F7")
    BR_ = chart("EbM7 Ebm7 Dm7 G7")
    BR2 = chart("Cm7 F7 BbM7 BbM7")
    tune = ("d3 - - c3 a#2 - g2 - f2 - - - a#2 - d3 - "
            "c3 - d#3 - d3 c3 a#2 - a2 - - - f2 - - -")
    tune2 = ("f3 - - e3 d3 - c3 - b2 - - - g2 - f2 - "
             "d#3 - - d3 c3 - a#2 - a2 - - - - - . -")
    bridge = ("g3 - - f3 d#3 - d3 - f3 - - d#3 c#3 - a#2 - "
              "d3 - c3 a2 f2 - d3 - c3 - a#2 - a2 - f2 -")

    def drums(p, fill=False):
        for r in range(0, 64, 4):
            beat = (r // 4) % 4
            p.n(r, 0, "c3", RD, None if beat % 2 == 0 else "C38")
            if beat % 2 == 1:
                p.n(r + 2, 0, "c2", BR, "C20")
            elif r % 16 == 0:
                p.n(r + 2, 0, "c3", RD, "C20")
            else:
                p.n(r + 2, 0, "c3", HP)
        p.n(0, 0, "c2", KS)
        if fill:
            for r in range(56, 64, 2):
                p.n(r, 0, "c2", BR, "E92")

    def comp(p, chords, pattern=(2, 6, 10, 14)):
        per = 64 // len(chords)
        for r in range(64):
            pc, q = chords[r // per]
            if r % 16 in pattern and (r % 16 != 6 or (r // 16) % 2 == 0):
                p.n(r, 1, in_range(pc, note("f#1")), ep[q], "C%02X" % (0x22 if r % 4 else 0x2A))
        return p

    def vibes(p, text):
        mel(p, 3, VB, text, vib="744", vib_delay=2)

    # 0 intro: piano chords and ride
    p = Pat()
    comp(p, A, pattern=(0,))
    drums(p)
    swing(p, 2)
    p.gfx(0, "F74", prefer=(3, 1))
    p0 = s.pattern(p, "intro: chords and ride")
    # 1 head A
    p = Pat()
    comp(p, A)
    walk(p, UB, A)
    drums(p)
    vibes(p, tune)
    swing(p, 2)
    p1 = s.pattern(p, "head A")
    p = Pat()
    comp(p, A2)
    walk(p, UB, A2)
    drums(p, fill=True)
    vibes(p, tune2)
    swing(p, 2)
    p.gfx(56, "801", prefer=(3, 1, 0))
    p2 = s.pattern(p, "head A2")
    # 3 bridge
    p = Pat()
    comp(p, BR_)
    walk(p, UB, BR_)
    drums(p)
    vibes(p, bridge)
    swing(p, 2)
    p.gfx(0, "802", prefer=(3, 1, 0))
    p3 = s.pattern(p, "bridge")
    p = Pat()
    comp(p, BR2)
    walk(p, UB, BR2)
    drums(p, fill=True)
    vibes(p, "d3 - - c3 a#2 - g2 - f2 - - - a#2 - d3 - c3 - - - a#2 - - - - - - - . - - -")
    swing(p, 2)
    p4 = s.pattern(p, "bridge, back to the head")
    # 5 piano solo: chords comp and a right-hand line of single chords
    p = Pat()
    comp(p, A, pattern=(0, 6, 10))
    walk(p, UB, A)
    drums(p)
    swing(p, 2)
    solo = ("f3 d3 c3 a#2 g2 a2 a#2 c3 d3 - c3 a#2 a2 g2 f2 - "
            "d#3 - d3 c3 a#2 - g2 f2 a2 - c3 - d#3 - d3 -")
    mel(p, 3, VB, solo, vib="734", vib_delay=2)
    p5 = s.pattern(p, "vibes solo")
    # 6 stop-time: hits with a held pause (pattern delay), bass alone between
    p = Pat()
    for r in (0, 16, 32, 48):
        p.n(r, 1, in_range(10, note("f#1")), EM, "C30")
        p.n(r, 0, "c2", KS)
        p.n(r, 3, "d3", VB, "744")
    walk(p, UB, A)
    for r in (12, 44):
        p.fx(r, 3, "EE2")
    swing(p, 2)
    p6 = s.pattern(p, "stop-time break")
    # 7 ending: head once more, ritard on the last chord
    p = Pat()
    comp(p, chart("Cm7 F7 BbM7 BbM7"), pattern=(2, 10))
    walk(p, UB, chart("Cm7 F7 BbM7 BbM7"))
    drums(p)
    vibes(p, "c3 - d#3 - d3 c3 a#2 - a2 - - - f2 - - - d3 - - - - - - - - - - - - - - -")
    swing(p, 2)
    p.clear(0, 36).clear(2, 36).clear(1, 36)
    p.n(32, 1, in_range(10, note("f#1")), EM, "C30")
    p.n(32, 2, in_range(10, note("e1")), UB)
    p.n(32, 0, "c3", RD)
    for r in range(36, 64):
        p.fx(r, 1, "EB1")
        p.fx(r, 3, "741", force=True)
    p.fx(36, 2, "F06", force=True)
    p7 = s.pattern(p, "ending")
    # the last head: the vibes fill the tune's long notes with passing tones and chromatic
    # approaches (E into F, G A into Bb, Bb C D up into the ending)
    p = Pat()
    comp(p, A)
    walk(p, UB, A)
    drums(p)
    vibes(p, "d3 - - c3 a#2 - g2 - f2 - g2 a2 a#2 - d3 - "
             "c3 - d#3 - d3 c3 a#2 - a2 - c3 a2 f2 - e2 f2")
    swing(p, 2)
    p1e = s.pattern(p, "last head A, the tune ornamented")
    p = Pat()
    comp(p, A2)
    walk(p, UB, A2)
    drums(p, fill=True)
    vibes(p, "f3 - - e3 d3 - c3 - b2 - c3 b2 g2 - f2 - "
             "d#3 - - d3 c3 - a#2 - a2 - a#2 c3 d3 - . -")
    swing(p, 2)
    p.gfx(56, "801", prefer=(3, 1, 0))
    p2e = s.pattern(p, "last head A2, ornamented")
    s.order = [p0, p1, p2, p1, p2, p3, p4, p5, p5, p6, p1, p2, p3, p4, p1e, p2e, p7]
    return s
