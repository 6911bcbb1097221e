// The wording of the six text blocks, in the disk's voice; the show's scenes read these
// blocks only after start-up has converted them.
#include "gfx/text_blocks.h"

#include <algorithm>
#include <cstring>

namespace quavel::gfx {

namespace {

// One line of about 2300 characters. Upper case reads best in the glyph set; commas and
// hyphens show as spaces.
constexpr const char* kScrollText =
    "WELCOME TO QUAVEL ... ONE NIGHT OVER A CITY OF NEON AND CHROME    NINE STATIONS ARE ON "
    "THE DIAL TONIGHT    PRESS F1 TO F9 TO TUNE IN    SPACE STOPS THE MUSIC AND ESCAPE TAKES "
    "YOU ON TOWARDS THE DAWN       STATION ONE IS NEON ARRIVAL    DRIVING SYNTH TECHNO FOR THE "
    "FIRST LIGHTS OF THE EVENING    STATION TWO IS PAPER SATELLITES    FAST ARPEGGIOS IN C "
    "MAJOR FOR EVERYONE WHO GREW UP WITH A SOUND CHIP    STATION THREE IS LOW TIDE    SLOW "
    "PADS FOR THE HARBOUR AT MIDNIGHT    STATION FOUR IS RUBBER STREET    SLAP BASS AND FUNK "
    "UNDER THE STREET LAMPS    STATION FIVE IS NINETY BELOW    CHOPPED BREAKS AT ONE HUNDRED "
    "AND SEVENTY TWO BEATS    STATION SIX IS GLASS LANTERN    A BALLAD FOR PIANO AND STRINGS "
    "   STATION SEVEN IS BLUE HOUR    JAZZ CHORDS WITH SWING    STATION EIGHT IS TIN SOLDIERS "
    "   A MARCH WITH SNARE ROLLS    AND STATION NINE IS DAWNLINE    THE BIG ONE THAT CARRIES "
    "YOU TO THE MORNING       HOW THIS DISK WAS MADE ... EVERY SAMPLE WAS SYNTHESISED FROM "
    "NOTHING    EVERY NOTE WAS TRACKED BY HAND IN FOUR CHANNELS    AND EVERY PICTURE WAS "
    "DRAWN BY CODE AND SQUEEZED INTO TWO HUNDRED AND FIFTY SIX COLOURS       THE MUSIC PLAYS "
    "THROUGH A SOUND BLASTER IN FOUR MODES OR THROUGH ONE OR TWO LITTLE DACS ON THE PRINTER "
    "PORTS    MIXED IN SOFTWARE ONE SAMPLE AT A TIME    THE PICTURE RUNS IN TIME WITH THE "
    "VERTICAL RETRACE OF THE DISPLAY    SEVENTY FRAMES A SECOND       WE HONOUR THE MACHINES "
    "AND FORMATS THAT MADE ALL THIS POSSIBLE ... THE PC AND ITS VGA CARD WITH MODE THIRTEEN "
    "AND ITS UNCHAINED PLANES    THE AMIGA AND ITS FOUR CHANNEL MODULES    THE IFF PICTURE "
    "FORMAT    AND THE EXTENDED MEMORY THAT HOLDS OUR LITTLE ANIMATION       IF YOU ARE STILL "
    "READING THIS YOU ARE A PERSON OF TASTE    PUT ON YOUR HEADPHONES    TURN OFF THE LIGHT "
    "AND LET THE NIGHT PLAY ON ... THE TEXT STARTS AGAIN NOW          ";

// Four cards of white letters on black, centred in the caption font: three lines, two, two
// and three; positions are the top-left corner of each line.
const std::vector<CaptionLine> kCaptions[4] = {
    {{90, 50, "QUAVEL"}, {71, 88, "PRESENTS"}, {38, 126, "A MUSIC DISK"}},
    {{53, 70, "NINE SONGS"}, {23, 108, "FOR ONE NIGHT"}},
    {{51, 70, "MUSIC CODE"}, {56, 108, "AND PIXELS"}},
    {{55, 50, "FROM DUSK"}, {77, 88, "TO DAWN"}, {53, 126, "PRESS PLAY"}},
};

// The roles (no names: the disk is the team's), the stations, the libraries and fonts with
// their licenses as docs/licenses.md lists them, the greetings. Lines of up to 15
// characters that fit the credits window in the credits font; a space makes an empty line.
const std::vector<std::string> kCredits = {
    "QUAVEL",
    " ",
    "A MUSIC DISK",
    "FOR ONE NIGHT",
    " ",
    " ",
    "CODE",
    "THE QUAVEL",
    "TEAM",
    " ",
    "MUSIC",
    "TRACKED BY",
    "HAND IN FOUR",
    "CHANNELS",
    "SAMPLES MADE",
    "FROM NOTHING",
    " ",
    "PIXELS",
    "DRAWN BY CODE",
    "IN 256 COLOURS",
    " ",
    "TEXTS",
    "THE QUAVEL",
    "TEAM",
    " ",
    " ",
    "THE STATIONS",
    " ",
    "NEON ARRIVAL",
    "PAPER",
    "SATELLITES",
    "LOW TIDE",
    "RUBBER STREET",
    "NINETY BELOW",
    "GLASS LANTERN",
    "BLUE HOUR",
    "TIN SOLDIERS",
    "DAWNLINE",
    " ",
    "AND",
    "CHROME ORBIT",
    "SIGNAL",
    "FIRST LIGHT",
    " ",
    " ",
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
    "FTL (BSD STYLE)",
    " ",
    "DEJAVU FONTS",
    "BITSTREAM VERA",
    "LICENSE",
    " ",
    "GNU UNIFONT",
    "GPL 2 OR LATER",
    " ",
    " ",
    "GREETINGS TO",
    " ",
    "ALL TRACKERS",
    "THE DEMO SCENE",
    "THE PC",
    "THE AMIGA",
    "THE VGA CARD",
    "THE SOUND",
    "BLASTER",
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
  credits_ = Place(p, LineBlockBytes(kCredits));
  credit_lines_ = static_cast<int>(kCredits.size());
}

}  // namespace quavel::gfx
