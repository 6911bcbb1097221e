"""Starting recipes for the song drafts (see docs/music-notation.md for every key).

Roots: leads sound C4 at note C-2 (write melodies in octaves 2 and 3), pads and chords
sound C3 at C-2, basses C2 at C-2. Drums play at C-2, hats at C-3.
"""

LEAD_ROOT = "root=261.63"
PAD_ROOT = "root=130.81"
BASS_ROOT = "root=65.41"


def r(base, **over):
    """A recipe string with some keys replaced or added."""
    d = {}
    for w in base.split():
        k, v = w.split("=", 1)
        d[k] = v
    for k, v in over.items():
        d[k] = str(v)
    return " ".join("%s=%s" % kv for kv in d.items())


KICK = "wave=sine root=52 len=0.40 pitch_from=5 pitch_time=0.025 decay=0.16 sustain=0 drive=1.5"
KICK_SOFT = "wave=sine root=50 len=0.5 pitch_from=2.5 pitch_time=0.03 decay=0.22 sustain=0"
SNARE = ("wave=tri root=185 len=0.32 pitch_from=1.7 pitch_time=0.015 decay=0.08 sustain=0 "
         "noise=0.9 noise_decay=0.11 noise_hp=700 tone=0.6")
CLAP = ("wave=noise len=0.3 filter=bp cutoff=1400 reso=0.35 decay=0.09 sustain=0 "
        "noise_hp=400")
BRUSH = "wave=noise len=0.35 filter=bp cutoff=2400 reso=0.1 attack=0.01 decay=0.12 sustain=0"
HAT = "wave=noise len=0.12 noise_hp=2500 filter=hp cutoff=3000 decay=0.025 sustain=0"
OPENHAT = "wave=noise len=0.45 noise_hp=2500 filter=hp cutoff=2800 decay=0.13 sustain=0"
RIDE = ("wave=fm root=520 fm_ratio=2.76 fm_index=2.5 fm_index_end=1.2 fm_time=0.3 "
        "len=1.4 decay=0.5 sustain=0 noise=0.25 noise_hp=2500")
CRASH = ("wave=noise len=2.2 noise_hp=1500 filter=hp cutoff=1800 decay=0.7 sustain=0 "
         "attack=0.002")
TOM = "wave=sine root=120 len=0.5 pitch_from=1.7 pitch_time=0.05 decay=0.18 sustain=0"
SHAKER = "wave=noise len=0.15 noise_hp=3000 filter=bp cutoff=3600 attack=0.02 decay=0.03 sustain=0"

ACID = (BASS_ROOT + " wave=saw len=0.6 filter=lp cutoff=1800 cutoff_end=260 cutoff_time=0.07 "
        "reso=0.7 decay=0.3 sustain=0.35 drive=2 release=0.05")
SUB = BASS_ROOT + " wave=sine len=1.2 loop=0.4 attack=0.005 harm=1 drive=0.6"
REESE = (BASS_ROOT + " wave=saw voices=3 detune=18 len=2.5 loop=0.5 filter=lp cutoff=520 "
         "reso=0.3 drive=1.2 attack=0.01")
SLAP = (BASS_ROOT + " wave=fm fm_ratio=1 fm_index=7 fm_index_end=1.0 fm_time=0.035 len=0.7 "
        "decay=0.25 sustain=0.3 pitch_from=1.04 pitch_time=0.01 drive=1.2 release=0.05")
UPRIGHT = BASS_ROOT + " wave=pluck damp=0.8 len=1.1 release=0.1 filter=lp cutoff=900"
TRIBASS = BASS_ROOT + " wave=tri len=0.8 loop=0.3 attack=0.003"
TUBA = (BASS_ROOT + " wave=saw len=0.9 filter=lp cutoff=300 cutoff_end=700 cutoff_time=0.05 "
        "attack=0.02 decay=0.4 sustain=0.6 release=0.08")

SAWLEAD = (LEAD_ROOT + " wave=saw voices=2 detune=7 len=1.6 loop=0.6 filter=lp cutoff=2600 "
           "attack=0.005")
SQUARE = LEAD_ROOT + " wave=pulse pw=0.25 len=1.2 loop=0.2 attack=0.002"
SQUARE50 = LEAD_ROOT + " wave=square len=1.2 loop=0.2 attack=0.002"
FLUTE = (LEAD_ROOT + " wave=additive harm=1,0.35,0.12,0.05 noise=0.04 len=2.0 loop=0.5 "
         "attack=0.06")
BELL = (LEAD_ROOT + " wave=fm fm_ratio=3.5 fm_index=3 fm_index_end=0.3 fm_time=0.25 len=2.2 "
        "decay=0.7 sustain=0")
PLUCK = LEAD_ROOT + " wave=pluck damp=0.45 len=1.0 release=0.1"
PIANO = (LEAD_ROOT + " wave=fm fm_ratio=1 fm_index=2.2 fm_index_end=0.25 fm_time=0.35 "
         "len=2.6 decay=0.9 sustain=0 attack=0.002")
EPIANO = (PAD_ROOT + " wave=fm fm_ratio=1 fm_index=1.6 fm_index_end=0.3 fm_time=0.3 len=2.8 "
          "decay=1.1 sustain=0.1")
VIBES = (LEAD_ROOT + " wave=fm fm_ratio=4 fm_index=1.2 fm_index_end=0.1 fm_time=0.2 len=2.4 "
         "decay=1.0 sustain=0")
ORGAN = PAD_ROOT + " wave=additive harm=1,0.8,0.5,0.3,0,0.25,0,0.2 len=1.2 loop=0.2"
BRASS = (PAD_ROOT + " wave=saw voices=2 detune=6 len=1.4 loop=0.6 filter=lp cutoff=500 "
         "cutoff_end=2400 cutoff_time=0.06 attack=0.02")
STRINGS = (PAD_ROOT + " wave=saw voices=4 detune=11 len=3.0 loop=1.0 filter=lp cutoff=2000 "
           "attack=0.25 xfade=0.3")
PAD = (PAD_ROOT + " wave=saw voices=3 detune=9 len=3.2 loop=1.2 filter=lp cutoff=1100 "
       "attack=0.4 xfade=0.4")
STAB = (PAD_ROOT + " wave=saw voices=2 detune=8 len=0.5 filter=lp cutoff=3000 cutoff_end=600 "
        "cutoff_time=0.08 decay=0.15 sustain=0.2 release=0.05")
CHIPARP = LEAD_ROOT + " wave=pulse pw=0.5 len=0.8 loop=0.2"
RISER = "wave=noise len=4.0 filter=bp cutoff=300 cutoff_end=3600 cutoff_time=2.5 reso=0.5 attack=3"
DRONE = (BASS_ROOT + " wave=saw voices=3 detune=12 len=4.0 loop=1.0 filter=lp cutoff=300 "
         "attack=0.6 xfade=0.5")
BLIP = LEAD_ROOT + " wave=sine len=0.25 decay=0.06 sustain=0 echo=0.09 echo_fb=0.5"
CHOIR = (PAD_ROOT + " wave=additive harm=1,0.5,0.6,0.2,0.15,0.1 voices=3 detune=10 len=3.0 "
         "loop=1.0 attack=0.35 xfade=0.4 filter=lp cutoff=1500")
