// The wording of the six text blocks, in the disk's voice; the show's scenes read these
// blocks only after start-up has converted them.
#include "gfx/text_blocks.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace quavel::gfx {

namespace {

// One line, the night radio's host talking to the listener: the stations, how the disk
// was made, the machines it honours. Upper case reads best in the glyph set; only letters,
// digits, spaces and ! ? . ( ) / are used, since every other character shows as a space.
constexpr const char kScrollText[] =
    "GOOD EVENING AND WELCOME TO QUAVEL ... THE NIGHT RADIO OVER A CITY OF NEON AND CHROME    "
    "THIS IS YOUR HOST    NINE STATIONS ARE ON THE AIR TONIGHT    F1 TO F9 TUNE IN    SPACE "
    "TURNS THE MUSIC OFF AND ESCAPE TAKES YOU ON TOWARDS THE DAWN       F1 IS NEON ARRIVAL ... "
    "SYNTH TECHNO IN A MINOR    LISTEN FOR THE ACID BASS UNDER A SAW LEAD AND THE DROP WHERE THE "
    "HOOK JUMPS AN OCTAVE    F2 IS PAPER SATELLITES ... A CHIPTUNE ANTHEM    A PULSE LEAD AND A "
    "TRIANGLE BASS WITH THE CHORDS PLAYED AS FAST ARPEGGIOS    F3 IS LOW TIDE ... SLOW AMBIENT "
    "AT 70    THE SEA IS FILTERED NOISE BREATHING SLOWLY AND GLASS BELLS ANSWER THE FLUTE    F4 "
    "IS RUBBER STREET ... FUNK IN E DORIAN    AN FM SLAP BASS WITH CLAV AND BRASS    STAY FOR "
    "THE BREAK WHERE THE BASS PLAYS ALONE    F5 IS NINETY BELOW ... DRUM AND BASS AT 172    ONE "
    "BREAK CUT INTO SLICES BY THE SAMPLE OFFSET COMMAND AS IT PLAYS    F6 IS GLASS LANTERN ... A "
    "BALLAD FOR FM PIANO AND STRINGS    THE LAST CHORUS SLOWS AS IF IT DID NOT WANT TO END    F7 "
    "IS BLUE HOUR ... JAZZ WITH SWING    ROWS OF EIGHT AND FOUR TICKS IN TURN    A PLUCKED "
    "UPRIGHT BASS WALKS UNDER A VIBES SOLO    F8 IS TIN SOLDIERS ... A MARCH    SNARE ROLLS CALL "
    "IN THE FIFE AND THE TUBA    AND F9 IS DAWNLINE ... THE BIG ONE    SUPERSAW CHORDS AND THE "
    "LOUDEST CHORUS ON THE DISK    IT PLAYS AGAIN UNDER THE CREDITS       HOW THE SOUNDS WERE "
    "MADE ... NOT ONE SAMPLE HERE WAS RECORDED    EACH IS A RECIPE OF A FEW NUMBERS    KICKS ARE "
    "SINES THAT FALL IN PITCH    HATS AND SNARES ARE FILTERED NOISE    PADS ARE DETUNED SAWS    "
    "BELLS AND PIANOS ARE TWO OPERATOR FM    ALL RENDERED IN EIGHT BITS    THE SONGS WERE "
    "TRACKED AS PLAIN TEXT    FOUR VOICES AND SIXTY FOUR ROWS TO A PATTERN    COMPILED INTO "
    "CLASSIC FOUR CHANNEL MODULES       THE PICTURES WERE DRAWN BY CODE    GRADIENTS SQUEEZED "
    "INTO 256 COLOURS WITH NO DITHER    THE CHROME NOTE IS RAY MARCHED AND KEPT IN EXTENDED "
    "MEMORY       THIS DISK HONOURS THE MACHINES AND FORMATS BEFORE IT ... THE PC AND ITS VGA IN "
    "MODE 13H    THE SOUND BLASTER IN FOUR MODES    LITTLE DACS ON THE PRINTER PORTS    THE "
    "AMIGA AND ITS FOUR CHANNEL MOD FORMAT    AND THE IFF PICTURE       IF YOU ARE STILL READING "
    "THIS LAST PART IS FOR YOU    THANK YOU FOR STAYING UP    PUT ON YOUR HEADPHONES AND LET THE "
    "NIGHT PLAY ON    THIS IS YOUR HOST SIGNING OFF          ";

static_assert(sizeof kScrollText - 1 == kScrollCharacters);

// Four cards of white letters on black, centred in the caption font: three lines, two, two
// and three; positions are the top-left corner of each line.
const std::vector<CaptionLine> kCaptions[4] = {
    {{90, 50, "QUAVEL"}, {71, 88, "PRESENTS"}, {38, 126, "A MUSIC DISK"}},
    {{53, 70, "NINE SONGS"}, {23, 108, "FOR ONE NIGHT"}},
    {{51, 70, "MUSIC CODE"}, {56, 108, "AND PIXELS"}},
    {{55, 50, "FROM DUSK"}, {77, 88, "TO DAWN"}, {53, 126, "PRESS PLAY"}},
};

// The parts of the disk by role (no names: the disk is the team's), the stations and the
// scene songs, how each was made, the libraries, fonts and tools with their licenses as
// docs/licenses.md lists them, the greetings. Lines of 1 to 15 characters that fit the
// credits window in the credits font (quavel-assets --check measures them); a space makes
// an empty line, since a line that starts with the end byte would end the text.
constexpr const char* kCredits[] = {
    "QUAVEL",
    " ",
    "A MUSIC DISK",
    "FOR ONE NIGHT",
    "FROM DUSK",
    "TO DAWN",
    " ",
    " ",
    // The parts of the disk by role.
    "CODE",
    "THE QUAVEL",
    "TEAM",
    " ",
    "THE SHOW",
    "SEVEN SCENES",
    "IN A SET ORDER",
    " ",
    "THE PLAYER",
    "FOUR VOICES",
    "MIXED ONE",
    "SAMPLE AT",
    "A TIME",
    " ",
    "THE OUTPUT",
    "SEVEN DEVICES",
    "5000 TO",
    "45874 HZ",
    " ",
    "THE GRAPHICS",
    "MODE 13H AND",
    "UNCHAINED",
    "PLANES",
    " ",
    "THE MACHINE",
    "A SMALL PC",
    "EMULATED FOR",
    "THIS DISK",
    " ",
    " ",
    "MUSIC",
    "THE QUAVEL",
    "TEAM",
    " ",
    "TRACKED AS",
    "PLAIN TEXT",
    "ROW BY ROW",
    "IN FOUR VOICES",
    " ",
    " ",
    "PIXELS",
    "THE QUAVEL",
    "TEAM",
    " ",
    "DRAWN BY CODE",
    "IN 256 COLOURS",
    " ",
    " ",
    "TEXTS",
    "THE QUAVEL",
    "TEAM",
    " ",
    // The nine stations: title, style, key and tempo, what to listen for.
    "THE STATIONS",
    " ",
    "F1",
    "NEON ARRIVAL",
    "SYNTH TECHNO",
    "A MINOR AT 128",
    "ACID BASS AND",
    "A SAW LEAD",
    " ",
    "F2",
    "PAPER",
    "SATELLITES",
    "CHIP ANTHEM",
    "C MAJOR AT 140",
    "PULSE LEAD AND",
    "ARPEGGIOS",
    " ",
    "F3",
    "LOW TIDE",
    "SLOW AMBIENT",
    "D MINOR AT 70",
    "FLUTE AND",
    "GLASS BELLS",
    " ",
    "F4",
    "RUBBER STREET",
    "FUNK IN",
    "E DORIAN",
    "AT 104",
    "FM SLAP BASS",
    " ",
    "F5",
    "NINETY BELOW",
    "DRUM AND BASS",
    "F MINOR AT 172",
    "A CHOPPED",
    "BREAK AND A",
    "REESE BASS",
    " ",
    "F6",
    "GLASS LANTERN",
    "A BALLAD",
    "G MAJOR AT 76",
    "PIANO AND",
    "STRINGS",
    " ",
    "F7",
    "BLUE HOUR",
    "JAZZ CHORDS",
    "WITH SWING",
    "B FLAT AT 116",
    "PLUCKED BASS",
    "AND VIBES",
    " ",
    "F8",
    "TIN SOLDIERS",
    "A MARCH",
    "D MAJOR AT 112",
    "FIFE AND",
    "SNARE ROLLS",
    " ",
    "F9",
    "DAWNLINE",
    "THE BIG ONE",
    "E MAJOR AT 125",
    "SUPERSAW",
    "CHORDS AND",
    "THE LOUDEST",
    "CHORUS",
    " ",
    " ",
    // The four songs of the scenes.
    "THE SCENES",
    " ",
    "SIGNAL",
    "INTRO AND",
    "CAPTIONS",
    "B MINOR AT 90",
    " ",
    "CHROME ORBIT",
    "THE ANIMATION",
    "F SHARP MINOR",
    "AT 120",
    " ",
    "FIRST LIGHT",
    "THE FINALE",
    "D MAJOR AT 96",
    " ",
    "DAWNLINE",
    "ONCE MORE FOR",
    "THE CREDITS",
    " ",
    " ",
    " ",
    // How each part was made.
    "HOW IT WAS MADE",
    " ",
    "THE SAMPLES",
    "SYNTHESISED",
    "FROM RECIPES",
    "SINE SAW PULSE",
    "NOISE AND FM",
    "8192 POINTS",
    "A SECOND",
    "NONE RECORDED",
    " ",
    "THE SONGS",
    "TEXT PATTERNS",
    "COMPILED INTO",
    "M.K. MODULES",
    " ",
    "THE PICTURES",
    "SHAPES AND",
    "GRADIENTS",
    "QUANTISED TO",
    "256 COLOURS",
    "WITH NO DITHER",
    " ",
    "THE FONTS",
    "RENDERED FROM",
    "DEJAVU SANS",
    "BOLD",
    " ",
    "THE NOTE",
    "RAY MARCHED",
    "118 FRAMES",
    "OF ONE TURN",
    " ",
    " ",
    // The libraries, fonts and tools, with their licenses.
    "BUILT WITH",
    " ",
    "SDL2",
    "ZLIB LICENSE",
    " ",
    "LIBSAMPLERATE",
    "BSD 2 CLAUSE",
    " ",
    "LIBSNDFILE",
    "LGPL 2.1",
    "OR LATER",
    " ",
    "LIBPNG",
    "LIBPNG LICENSE",
    " ",
    "CLI11",
    "BSD 3 CLAUSE",
    " ",
    "GOOGLETEST",
    "BSD 3 CLAUSE",
    " ",
    "GOOGLE",
    "BENCHMARK",
    "APACHE 2.0",
    " ",
    "CAIRO",
    "LGPL 2.1",
    "OR MPL 1.1",
    " ",
    "FREETYPE",
    "FTL OR",
    "GPL 2 OR LATER",
    " ",
    " ",
    "FONTS",
    " ",
    "DEJAVU SANS",
    "BITSTREAM VERA",
    "LICENSE",
    " ",
    "GNU UNIFONT",
    "GPL 2 OR LATER",
    " ",
    " ",
    "TOOLS",
    " ",
    "SOX",
    "GPL 2 OR LATER",
    " ",
    "OPENMPT123",
    "BSD 3 CLAUSE",
    " ",
    "XMP",
    "GPL 2 OR LATER",
    " ",
    "CMAKE",
    "BSD 3 CLAUSE",
    " ",
    "NINJA",
    "APACHE 2.0",
    " ",
    "HELP2MAN",
    "GPL 3 OR LATER",
    " ",
    "GCC 12",
    "GPL 3 OR LATER",
    "WITH RUNTIME",
    "EXCEPTION",
    " ",
    "CLANG 14 AND",
    "LIBFUZZER",
    "APACHE 2.0 WITH",
    "LLVM EXCEPTION",
    " ",
    " ",
    // Greetings.
    "GREETINGS TO",
    " ",
    "ALL TRACKERS",
    "AND EVERY",
    "MOD MUSICIAN",
    " ",
    "THE DEMO SCENE",
    "ITS CODERS",
    "ITS GRAPHICIANS",
    "ITS MUSICIANS",
    " ",
    "EVERY PARTY",
    "EVERY DISKMAG",
    "EVERY MUSIC",
    "DISK BEFORE",
    "THIS ONE",
    " ",
    "AND THE",
    "MACHINES",
    " ",
    "THE PC",
    "THE VGA CARD",
    "THE 8253 TIMER",
    "THE 8237 DMA",
    "THE SOUND",
    "BLASTER",
    "THE DACS ON",
    "THE PRINTER",
    "PORTS",
    "THE AMIGA",
    "AND ITS",
    "FOUR CHANNELS",
    " ",
    " ",
    " ",
    "THANK YOU",
    "FOR LISTENING",
    " ",
    "GOOD MORNING",
    " ",
    " ",
    " ",
};

static_assert(std::size(kCredits) == kCreditLines);

constexpr bool LinesFit() {
  for (const char* line : kCredits) {
    int n = 0;
    while (line[n] != 0) ++n;
    if (n < 1 || n > kCreditLineChars) return false;
  }
  return true;
}
static_assert(LinesFit(), "every credit line holds 1 to 15 characters");

}  // namespace

std::vector<uint8_t> CaptionBlockBytes(const std::vector<CaptionLine>& lines) {
  std::vector<uint8_t> out;
  for (const auto& l : lines) {
    uint16_t off = static_cast<uint16_t>(l.y * 320 + l.x);
    out.push_back(0xFE);
    out.push_back(static_cast<uint8_t>(off & 0xFF));
    out.push_back(static_cast<uint8_t>(off >> 8));
    for (const char* c = l.text; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
    out.push_back(0xFF);
  }
  out.push_back(0xFF);
  return out;
}

std::vector<uint8_t> LineBlockBytes(const std::vector<std::string>& lines) {
  std::vector<uint8_t> out;
  for (const auto& l : lines) {
    out.insert(out.end(), l.begin(), l.end());
    out.push_back(0xFF);
  }
  out.push_back(0xFF);
  return out;
}

namespace {
uint16_t Place(sys::Program& p, const std::vector<uint8_t>& bytes) {
  uint16_t off = p.Reserve(static_cast<uint32_t>(bytes.size()), 1);
  std::memcpy(p.Ptr(off), bytes.data(), bytes.size());
  return off;
}
}  // namespace

TextBlocks::TextBlocks(sys::Program& p) {
  // The scroll text is one line, then the block end and a zero byte.
  std::vector<uint8_t> scroll = LineBlockBytes({kScrollText});
  scroll.push_back(0x00);
  scroll_ = Place(p, scroll);
  scroll_chars_ = static_cast<int>(std::strlen(kScrollText));
  for (int i = 0; i < 4; ++i) {
    captions_[i] = Place(p, CaptionBlockBytes(kCaptions[i]));
    for (const auto& l : kCaptions[i]) lowest_caption_row_ = std::max(lowest_caption_row_, l.y);
  }
  credits_ = Place(p, LineBlockBytes({std::begin(kCredits), std::end(kCredits)}));
  credit_lines_ = static_cast<int>(std::size(kCredits));
}

}  // namespace quavel::gfx
