"""Rubber Street: funk in E dorian at 104. A slap bass in sixteenths with ghost notes and
fine-slide bends, clav chords cut short, brass hits on the B section and a synth whistle
hook (B D B A G E / A C# B A) over the Em7 - A7 vamp."""
from compose import Pat, Song, chart, drums, mel, bass, pads, note
import instruments as I


def build():
    s = Song("quavel.007", "Rubber Street", 104)
    s.gain = 1.1
    s.notes = ["funk, E dorian, 104 bpm, speed 6",
               "ch1 drums, ch2 slap bass, ch3 clav and brass, ch4 whistle lead"]
    K, SN, H, O, SL, CM, CJ, BR, LD, ORG, BRM, CT = range(1, 13)
    s.sample(K, "kick", I.r(I.KICK, decay=0.12))
    s.sample(SN, "snare", I.SNARE)
    s.sample(H, "hat", I.r(I.HAT, vol=40))
    s.sample(O, "open hat", I.r(I.OPENHAT, vol=36))
    s.sample(SL, "slap bass", I.r(I.SLAP, vol=60))
    s.sample(CM, "clav m7", "root=130.81 wave=pulse pw=0.2 chord=0,3,7,10 len=0.4 filter=bp "
             "cutoff=1600 reso=0.4 decay=0.08 sustain=0.1 release=0.04 vol=36")
    s.sample(CJ, "clav 7", "root=130.81 wave=pulse pw=0.2 chord=0,4,7,10 len=0.4 filter=bp "
             "cutoff=1600 reso=0.4 decay=0.08 sustain=0.1 release=0.04 vol=36")
    s.sample(BR, "brass hit", I.r(I.BRASS, chord="0,4,7", len=0.8, loop=0.4, vol=44))
    s.sample(LD, "whistle", I.r(I.FLUTE, harm="1,0.15,0.05", noise=0.02, vol=44))
    s.sample(ORG, "organ m7", I.r(I.ORGAN, chord="0,3,7,10", vol=30))
    # the minor brass and the plain clav triad keep the chords true to their names: brass
    # on Em7 was an E major triad (G# against the tune's G), and the bridge's G a G7 (F)
    s.sample(BRM, "brass hit minor", I.r(I.BRASS, chord="0,3,7", len=0.8, loop=0.4, vol=44))
    s.sample(CT, "clav triad", "root=130.81 wave=pulse pw=0.2 chord=0,4,7,12 len=0.4 filter=bp "
             "cutoff=1600 reso=0.4 decay=0.08 sustain=0.1 release=0.04 vol=36")
    kit = {"k": (K, "c2", None), "s": (SN, "c2", None), "g": (SN, "c2", "C14"),
           "h": (H, "c3", None), "H": (H, "c3", "C18"), "o": (O, "c3", None)}
    clav = {"m7": CM, "7": CJ, "m": CM, "M": CT, "M7": CT}
    A = chart("Em7 A7 Em7 A7")
    B = chart("C D Em7 Em7")
    BRD = chart("Am7 D7 G B7")
    groove = "k.hgs.hkHkhgs.ho"
    slap = "r..or.x.r.fo.rs."

    def slap_bass(p, chords, rhythm=slap, bends=True):
        bass(p, 1, SL, chords, rhythm, lo=note("e1"))
        for r in range(64):
            c = p.c[r][1]
            if c[0] is not None and r % 16 == 0 and bends:
                c[2] = "E22"  # a small bend into the downbeat
            elif c[0] is not None and r % 4 == 3:
                c[2] = "C20"  # ghost
        return p

    def clavs(p, chords):
        pads(p, 2, clav, chords, rhythm="..x..x.x..x..x.x", fx="EC2")
        return p

    hook = ("b2 - d3 b2 a2 g2 e2 - a2 - c#3 - b2 a2 - . "
            "b2 - d3 e3 d3 b2 a2 g2 a2 - g2 e2 - - . -")
    hook2 = ("e3 - d3 b2 d3 - b2 a2 g2 - a2 - b2 - . - "
             "b2 - d3 e3 f#3 - e3 d3 e3 - - - - - . -")
    # 0 drums alone
    p = Pat()
    drums(p, 0, groove, kit)
    p.gfx(0, "F68")
    p.n(60, 0, "c2", SN, "E93")
    p.gfx(60, "801")
    p0 = s.pattern(p, "intro: drums")
    # 1 groove: bass joins
    p = Pat()
    drums(p, 0, groove, kit)
    slap_bass(p, A)
    p1 = s.pattern(p, "groove: slap bass")
    # 2 clav joins
    p = Pat()
    drums(p, 0, groove, kit)
    slap_bass(p, A)
    clavs(p, A)
    p2 = s.pattern(p, "groove with clav")
    # 3 A: the hook
    p = Pat()
    drums(p, 0, groove, kit)
    slap_bass(p, A)
    clavs(p, A)
    mel(p, 3, LD, hook, vib="334", vib_delay=3)
    p3 = s.pattern(p, "A: whistle hook")
    # 4 B: brass hits, the chorus
    p = Pat()
    drums(p, 0, "k.h.s.hkk.h.s.ho", kit)
    slap_bass(p, B, "r.r.o.r.r.rfo.r.")
    pads(p, 2, {"M": BR, "m7": BRM}, B, rhythm="x.....x.x.....c.")
    mel(p, 3, LD, hook2, vib="334", vib_delay=3)
    p.gfx(0, "802")
    p4 = s.pattern(p, "B: brass chorus")
    # 5 break: bass alone with bends, then drums
    p = Pat()
    for r, (nt, fx) in {0: ("e1", None), 3: ("e2", "C28"), 6: ("g1", "E13"), 8: ("a1", None),
                        10: ("b1", "E24"), 14: ("d2", None), 16: ("e1", None),
                        19: ("e2", "C28"), 22: ("d2", "E12"), 24: ("b1", None),
                        27: ("a1", "EC2"), 30: ("g1", "E21")}.items():
        p.n(r, 1, nt, SL, fx)
        p.n(r + 32, 1, nt, SL, fx)
    drums(p, 0, "................................k.hgs.hkHkhgs.hok.hgs.hkk.s.s.ss", kit)
    p.n(0, 2, "e1", ORG, "C28")
    p.gfx(32, "801")
    p5 = s.pattern(p, "break: bass solo")
    # 6 A': hook with organ behind
    p = Pat()
    drums(p, 0, groove, kit)
    slap_bass(p, A)
    pads(p, 2, {"m7": ORG, "7": ORG}, A, rhythm="x...............", fx="C24")
    mel(p, 3, LD, hook, vib="334", vib_delay=3)
    p6 = s.pattern(p, "A': hook with organ")
    # the last A': the brass answers the whistle in its rests (E-G-A on the offbeats, then a
    # fall from the A chord with a pitch slide), so the hook grows on its return
    p = s.patterns[p6].copy()
    for r, nt, smp, fx in ((27, "e2", BRM, "C30"), (29, "g2", BR, "C34"), (31, "a2", BR, "EC2"),
                           (57, "e2", BRM, "C30"), (59, "g2", BR, "C34"),
                           (61, "a2", BR, None), (62, None, None, "204"), (63, None, None, "204")):
        if nt:
            p.n(r, 2, nt, smp, fx)
        else:
            p.fx(r, 2, fx, force=True)
    p6b = s.pattern(p, "A' with brass answers")
    # 7 bridge
    p = Pat()
    drums(p, 0, "k.hgs.hkHkhgs.hok.hgs.hkHkhgs.ho", kit)
    slap_bass(p, BRD, "r..or..or.fo.rs.")
    clavs(p, chart("Am7 D7 G B7"))
    mel(p, 3, LD, "c3 - b2 a2 e2 - - - f#2 - a2 - c3 - b2 - "
                  "d3 - b2 - g2 - - - d#3 - - - f#3 - - -", vib="334", vib_delay=3)
    p.n(60, 0, "c2", SN, "E92")
    p.gfx(60, "801")
    p7 = s.pattern(p, "bridge")
    # 8 ending: the vamp, then one last hit
    p = Pat()
    drums(p, 0, groove, kit)
    slap_bass(p, A)
    clavs(p, A)
    p.clear(0, 32).clear(1, 32).clear(2, 32).clear(3, 32)
    drums(p, 0, groove, kit)
    p.clear(0, 32)
    p.n(32, 0, "c2", K)
    p.n(32, 1, "e1", SL, "C40")
    p.n(32, 2, "e1", BRM, "C36")
    p.n(32, 3, "e3", LD, "434")
    for r in range(33, 64):
        p.fx(r, 2, "A01")
        p.fx(r, 3, "642")
    p.gfx(32, "802")
    p8 = s.pattern(p, "ending: last hit")
    s.order = [p0, p1, p2, p3, p3, p4, p2, p3, p4, p5, p6, p7, p6b, p4, p4, p8]
    return s
