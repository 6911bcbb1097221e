// The song text parser. A song is read line by line; every error names its line.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "musicgen/song.h"
#include "player/effects.h"
#include "player/tables.h"

namespace quavel::music {
namespace {

// The notes C-1 .. B-3 at finetune 0, as the player tunes them.
constexpr const uint16_t (&kPeriods)[36] = player::kPeriodTable[0];
// Entry i is semitone i of an octave, in the same order as kPeriods, so a note's table index is
// (octave - 1) * 12 + i. Each name is exactly two characters, which NotePeriod relies on when it
// compares the first two of a cell's three.
constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                        "F#", "G-", "G#", "A-", "A#", "B-"};

// Text of white space alone gives an empty string: a runs up to b and the second loop has nothing
// left to do.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The words between white space, as a stream's >> reads them (without a stream to build for
// every line).
std::vector<std::string> SplitWords(const std::string& s) {
  std::vector<std::string> out;
  out.reserve(4);  // a cell's three words, a keyword line's few: one allocation, not three
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    // White space at the end of the text leaves start at s.size(), and this test keeps that from
    // becoming an empty word.
    if (i > start) out.emplace_back(s, start, i - start);
  }
  return out;
}

// Takes digits only, with no sign or white space, so a result is never negative and callers need
// to test only for zero and the upper bound. Leading zeros are fine ("01" gives 1). On failure v
// keeps its old value.
bool ParseInt(const std::string& s, int base, int& v) {
  if (s.empty()) return false;
  int r = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return false;
    }
    if (d >= base) return false;
    r = r * base + d;
    // Tested after every digit, so r is at most 100000 before the next step and r * 16 + 15 cannot
    // overflow an int. A long run of nines fails at its sixth digit, at 999999.
    if (r > 100000) return false;
  }
  v = r;
  return true;
}

// A quoted name, or the rest of the words joined.
bool TakeQuoted(const std::string& rest, std::string& name, std::string& after) {
  std::string t = Trim(rest);
  // Text that does not open with a quote is refused, and name and after are left as they were.
  if (t.empty() || t[0] != '"') return false;
  // The search starts behind the opening quote and the next quote closes the name, so a name
  // cannot contain one. An empty pair of quotes gives close = 1 and an empty name, which Title
  // refuses and Sample accepts.
  size_t close = t.find('"', 1);
  if (close == std::string::npos) return false;
  name = t.substr(1, close - 1);
  after = t.substr(close + 1);
  return true;
}

// Run feeds each line to Line, which picks a handler by the open block or the keyword; Finish then
// checks what can only be known at the end. The first false stops everything. The block state and
// have_title_ are never reset, so a Parser serves for one Run, and song and err must outlive it.
class Parser {
 public:
  Parser(const std::string& source, Song& song, ParseError& err)
      : source_(source), song_(song), err_(err) {}

  // Returns false in every case, so a handler can report and give up in one return statement.
  bool Fail(int line, const std::string& msg) {
    err_.message = source_ + ":" + std::to_string(line) + ": " + msg;
    return false;
  }

  bool Run(const std::string& text) {
    // Line by line as getline reads them (a last line without its line end counts), into one
    // string whose room is used again for every line.
    std::string raw;
    int line = 0;
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      raw.assign(text, at, end - at);
      // Steps over the line end. After a last line without one, at becomes text.size() + 1, which
      // also ends the loop.
      at = end + 1;
      // Counted before blank and comment lines are skipped, so messages give the line's true place
      // in the text.
      ++line;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      std::string t = Trim(raw);
      // Past this point t and raw both have a first character, which the indexing below and in
      // Line needs. A skipped line does not end an open block.
      if (t.empty() || t[0] == '#') continue;
      // Taken from raw, because Trim has already removed the indent from t.
      bool indented = std::isspace(static_cast<unsigned char>(raw[0])) != 0;
      if (!Line(line, t, indented)) return false;
    }
    return Finish(line);
  }

 private:
  // What the next line may continue: a sample block takes indented key=value lines, a pattern
  // block takes lines that start with a digit.
  enum class Block { kNone, kSample, kPattern };

  // One line outside the text of a block: a keyword and its words.
  bool Line(int line, const std::string& t, bool indented) {
    // Inside a pattern every line is a row; a keyword line ends the block.
    if (block_ == Block::kPattern && std::isdigit(static_cast<unsigned char>(t[0]))) {
      return Row(line, t);
    }
    // The block is kSample only after Sample has pushed a recipe, so back() exists. It is looked
    // up afresh for each line because a later push_back may move the recipes.
    if (block_ == Block::kSample && indented) return Params(line, t, song_.samples.back());
    auto words = SplitWords(t);
    const std::string& kw = words[0];
    // Cut from t rather than joined from words, so the spacing inside a quoted name is kept.
    std::string rest = Trim(t.substr(kw.size()));
    // Any keyword line closes the open block; Sample and PatternStart open theirs again after
    // this.
    block_ = Block::kNone;
    if (kw == "title") return Title(line, rest);
    if (kw == "file") return File(line, words);
    if (kw == "sample") return Sample(line, words, rest);
    if (kw == "pattern") return PatternStart(line, words);
    if (kw == "order") return Order(line, words);
    if (kw == "metre") return MetreLine(line, words);
    if (kw == "intro") return Intro(line, words);
    if (kw == "clash") return Clash(line, words);
    if (kw == "shape") return Shape(line, words);
    // Reached only when no keyword matched, so an indented keyword outside a sample block still
    // works.
    if (indented) return Fail(line, "indented line outside a sample block");
    return Fail(line, "unknown keyword '" + kw + "'");
  }

  // title "Name": the module's title, once.
  bool Title(int line, const std::string& rest) {
    std::string name, after;
    if (!TakeQuoted(rest, name, after) || !Trim(after).empty()) {
      return Fail(line, "title wants a quoted name");
    }
    if (name.empty() || name.size() > 20) return Fail(line, "a title has 1 to 20 characters");
    if (have_title_) return Fail(line, "a second title");
    have_title_ = true;
    song_.title = name;
    return true;
  }

  // file quavel.NNN: the data file the song builds.
  bool File(int line, const std::vector<std::string>& words) {
    if (words.size() != 2) return Fail(line, "file wants one name");
    song_.file = words[1];
    return true;
  }

  // sample N "Name" key=value...: starts a sample block, its recipe's first keys on the line.
  bool Sample(int line, const std::vector<std::string>& words, const std::string& rest) {
    if (words.size() < 3) return Fail(line, "sample wants a number and a quoted name");
    int n;
    // n is read only once ParseInt has set it. Zero is refused because a cell's sample 0 means
    // that it names none.
    if (!ParseInt(words[1], 10, n) || n < 1 || n > 31) {
      return Fail(line, "sample number " + words[1] + " is not 1..31");
    }
    for (const auto& s : song_.samples) {
      if (s.number == n) return Fail(line, "sample " + words[1] + " is defined twice");
    }
    std::string name, after;
    // rest still starts with the number. From 3 "Snare" wave=noise the cut leaves the quoted name
    // and the keys, and TakeQuoted hands the keys back in after.
    if (!TakeQuoted(Trim(rest.substr(words[1].size())), name, after)) {
      return Fail(line, "sample wants a quoted name");
    }
    if (name.size() > 22) return Fail(line, "a sample name has at most 22 characters");
    Recipe r;
    r.number = n;
    r.name = name;
    // Kept for the synthesiser, whose messages about a bad parameter name this line.
    r.line = line;
    song_.samples.push_back(r);
    block_ = Block::kSample;
    return Params(line, after, song_.samples.back());
  }

  // pattern N: starts a pattern block, its rows on the lines that follow.
  bool PatternStart(int line, const std::vector<std::string>& words) {
    int n;
    if (words.size() != 2 || !ParseInt(words[1], 10, n) || n > 63) {
      return Fail(line, "pattern wants a number 0..63");
    }
    if (song_.patterns.count(n)) return Fail(line, "pattern " + words[1] + " is defined twice");
    // Entered before any row is read, so a pattern without rows counts as defined. Rows the text
    // leaves out stay as empty cells.
    song_.patterns[n] = Pattern{};
    pattern_ = n;
    // One below the first row, so that row 0 passes the rising order test in Row.
    last_row_ = -1;
    block_ = Block::kPattern;
    return true;
  }

  // order P P...: pattern numbers appended to the song's order.
  bool Order(int line, const std::vector<std::string>& words) {
    for (size_t i = 1; i < words.size(); ++i) {
      int n;
      if (!ParseInt(words[i], 10, n) || n > 63) {
        return Fail(line, "order entry " + words[i] + " is not a pattern number 0..63");
      }
      song_.order.push_back(n);
      // Several order lines add to one list; this remembers the last that added an entry, and
      // Finish names it in its messages.
      order_line_ = line;
    }
    return true;
  }

  // metre N/D [rows=R] [patterns=P,P...]: the song's metre, or that of the patterns named.
  bool MetreLine(int line, const std::vector<std::string>& words) {
    Metre m;
    m.line = line;
    // A line with no second word takes the npos path too, so words[1] is not touched below.
    size_t slash = words.size() >= 2 ? words[1].find('/') : std::string::npos;
    if (slash == std::string::npos || !ParseInt(words[1].substr(0, slash), 10, m.beats) ||
        !ParseInt(words[1].substr(slash + 1), 10, m.unit) || m.beats < 1 || m.beats > 16 ||
        (m.unit != 2 && m.unit != 4 && m.unit != 8 && m.unit != 16)) {
      return Fail(line, "metre wants beats/unit: 1..16 beats of 2, 4, 8 or 16 (metre 4/4)");
    }
    // 4/4 gives 4 rows a beat, 6/8 gives 2 and 2/2 gives 8. A rows= word further on replaces this.
    m.rows_per_beat = 16 / m.unit;  // a row is a sixteenth at speed 6
    std::vector<int> patterns;
    bool for_patterns = false;
    for (size_t i = 2; i < words.size(); ++i) {
      const std::string& w = words[i];
      if (w.rfind("rows=", 0) == 0) {
        if (!ParseInt(w.substr(5), 10, m.rows_per_beat) || m.rows_per_beat < 1 ||
            m.rows_per_beat > 64) {
          return Fail(line, "metre rows= wants 1..64 rows a beat");
        }
      } else if (w.rfind("patterns=", 0) == 0) {
        for_patterns = true;
        std::string list = w.substr(9);
        // The <= lets an empty list or a trailing comma yield one empty item, which ParseInt
        // refuses. For "1,2," the last pass has at = 4, the size of the list.
        for (size_t at = 0; at <= list.size();) {
          size_t comma = std::min(list.find(',', at), list.size());
          int n;
          if (!ParseInt(list.substr(at, comma - at), 10, n) || n > 63) {
            return Fail(line, "metre patterns= wants pattern numbers 0..63 joined by commas");
          }
          patterns.push_back(n);
          at = comma + 1;
        }
      } else {
        return Fail(line, "metre takes rows= and patterns=, not '" + w + "'");
      }
    }
    if (m.BarTicks() > 64 * 31 * 16) return Fail(line, "a bar longer than a pattern can hold");
    if (!for_patterns) {
      // Lines count from 1, so a line other than 0 means that a metre was already stated.
      if (song_.marks.metre.line) return Fail(line, "a second metre for the whole song");
      song_.marks.metre = m;
      return true;
    }
    for (int n : patterns) {
      // emplace leaves an existing entry alone and reports it, which catches a pattern repeated
      // within one list as well as across lines.
      if (!song_.marks.pattern_metres.emplace(n, m).second) {
        return Fail(line, "pattern " + std::to_string(n) + " is given a metre twice");
      }
    }
    return true;
  }

  // intro S: the first S seconds (at most 8) are an intro meant to lean to one side.
  bool Intro(int line, const std::vector<std::string>& words) {
    double s = 0;
    if (words.size() != 2 || !ParseSeconds(words[1], s) || s <= 0 || s > 8) {
      return Fail(line, "intro wants its length in seconds, more than 0 and at most 8");
    }
    // An accepted length is above 0, so 0 can stand for no intro so far.
    if (song_.marks.intro_seconds > 0) return Fail(line, "a second intro");
    song_.marks.intro_seconds = s;
    return true;
  }

  // clash P R V passing|appoggiatura: a clash the song means, where the check reports it.
  bool Clash(int line, const std::vector<std::string>& words) {
    MeantClash c;
    c.line = line;
    // Only the ranges are checked here. The pattern may be defined further down the text, so
    // Finish looks for it.
    if (words.size() != 5 || !ParseInt(words[1], 10, c.pattern) || c.pattern > 63 ||
        !ParseInt(words[2], 10, c.row) || c.row > 63 || !ParseInt(words[3], 10, c.voice) ||
        c.voice < 1 || c.voice > 4 || (words[4] != "passing" && words[4] != "appoggiatura")) {
      return Fail(line, "clash wants a pattern, a row, a voice 1..4 and passing or appoggiatura");
    }
    c.kind = words[4];
    song_.marks.meant_clashes.push_back(c);
    return true;
  }

  // shape quiet: a quiet song, held to a dynamic shape.
  bool Shape(int line, const std::vector<std::string>& words) {
    if (words.size() != 2 || words[1] != "quiet") return Fail(line, "shape wants 'quiet'");
    song_.marks.quiet = true;
    return true;
  }

  // Reads plain decimals with at most three places, and needs a digit on both sides of a dot: "2"
  // and "2.25" pass, ".5" and "2." do not.
  static bool ParseSeconds(const std::string& w, double& v) {
    int whole = 0, frac = 0;
    size_t dot = w.find('.');
    std::string a = w.substr(0, dot), b = dot == std::string::npos ? "" : w.substr(dot + 1);
    if (!ParseInt(a, 10, whole) ||
        (dot != std::string::npos && (b.empty() || b.size() > 3 || !ParseInt(b, 10, frac)))) {
      return false;
    }
    // The number of digits sets the scale, so leading zeros count: "2.05" is 2 + 5 / 100. Without
    // a dot b is empty and this adds 0 / 1.
    v = whole + frac / std::pow(10.0, static_cast<double>(b.size()));
    return true;
  }

  // Serves both the rest of the sample line and the indented lines below it; a key given again
  // takes the later value. Keys and values are not judged here, as the synthesiser does that when
  // it renders the recipe.
  bool Params(int line, const std::string& text, Recipe& r) {
    for (const auto& w : SplitWords(text)) {
      size_t eq = w.find('=');
      // Refuses a word without '=', with an empty key or with an empty value. Only the first '='
      // splits, so a value may hold another.
      if (eq == std::string::npos || eq == 0 || eq + 1 == w.size()) {
        return Fail(line, "'" + w + "' is not key=value");
      }
      r.params[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return true;
  }

  bool Row(int line, const std::string& t) {
    std::vector<std::string> fields;
    fields.reserve(5);
    std::string cur;
    for (char c : t) {
      if (c == '|') {
        fields.push_back(Trim(cur));
        cur.clear();
      } else {
        cur += c;
      }
    }
    // The last cell has no bar after it, so four bars make five fields and a bar at the end of the
    // line would make a sixth.
    fields.push_back(Trim(cur));
    if (fields.size() != 5) return Fail(line, "a row has a row number and four cells");
    int row;
    if (!ParseInt(fields[0], 10, row) || row > 63) {
      return Fail(line, "row number " + fields[0] + " is not 0..63");
    }
    // Also refuses a repeated row. Gaps are allowed.
    if (row <= last_row_) return Fail(line, "rows must come in rising order");
    last_row_ = row;
    for (int v = 0; v < 4; ++v) {
      // Starts as zeros, so the placeholders ---, .. and ... need no code of their own in
      // ParseCell.
      Cell c;
      if (!ParseCell(line, fields[1 + v], c)) return false;
      song_.patterns[pattern_].rows[row][v] = c;
    }
    return true;
  }

  bool ParseCell(int line, const std::string& text, Cell& c) {
    auto w = SplitWords(text);
    if (w.size() != 3) return Fail(line, "a cell is note, sample and effect: '" + text + "'");
    if (w[0] != "---") {
      c.period = NotePeriod(w[0]);
      // Period 0 in a cell means no note, so a misspelt name has to be refused here or it would
      // pass as a rest.
      if (c.period == 0) return Fail(line, "'" + w[0] + "' is not a note C-1..B-3");
    }
    if (w[1] != "..") {
      int s;
      if (!ParseInt(w[1], 10, s) || s < 1 || s > 31) {
        return Fail(line, "sample '" + w[1] + "' is not 01..31");
      }
      c.sample = static_cast<uint8_t>(s);
    }
    if (w[2] != "...") {
      int e;
      // With the length fixed at three, e is at most FFF: the effect fits in four bits and the
      // parameter in eight.
      if (w[2].size() != 3 || !ParseInt(w[2], 16, e)) {
        return Fail(line, "effect '" + w[2] + "' is not three hex digits");
      }
      // The first digit is the effect and the other two its parameter: A0F gives effect 10 and
      // parameter 15.
      c.effect = static_cast<uint8_t>(e >> 8);
      c.param = static_cast<uint8_t>(e & 0xFF);
      // The parameter is hex, so 40 is 64 and passes, while 41 is 65 and fails.
      if (static_cast<player::Effect>(c.effect) == player::Effect::kSetVolume && c.param > 64) {
        return Fail(line, "set volume above 40 (hex)");
      }
    }
    return true;
  }

  // Holds the checks that need the whole text, since an order, metre, clash or cell may name a
  // pattern or sample defined later. Its line argument is the last line of the text, used where no
  // better line is known.
  bool Finish(int line) {
    if (!have_title_) return Fail(line, "the song has no title");
    if (song_.file.empty()) return Fail(line, "the song names no file");
    if (song_.order.empty()) return Fail(line, "the song has no order list");
    if (song_.order.size() > 128) return Fail(order_line_, "more than 128 order positions");
    for (int p : song_.order) {
      if (!song_.patterns.count(p)) {
        return Fail(order_line_, "order names pattern " + std::to_string(p) + ", never defined");
      }
    }
    for (const auto& [num, m] : song_.marks.pattern_metres) {
      if (!song_.patterns.count(num)) {
        return Fail(m.line, "metre names pattern " + std::to_string(num) + ", never defined");
      }
    }
    for (const auto& c : song_.marks.meant_clashes) {
      if (!song_.patterns.count(c.pattern)) {
        return Fail(c.line, "clash names pattern " + std::to_string(c.pattern) + ", never defined");
      }
    }
    for (const auto& [num, pat] : song_.patterns) {
      for (const auto& row : pat.rows) {
        for (const auto& c : row) {
          // Sample 0 means the cell names no sample.
          if (!c.sample) continue;
          bool found = false;
          for (const auto& s : song_.samples) found = found || s.number == c.sample;
          if (!found) {
            // Cells do not keep their line, so this message gives the end of the text and names
            // the pattern instead.
            return Fail(line, "pattern " + std::to_string(num) + " uses sample " +
                                  std::to_string(c.sample) + ", never defined");
          }
        }
      }
    }
    return true;
  }

  std::string source_;
  Song& song_;
  ParseError& err_;
  Block block_ = Block::kNone;
  bool have_title_ = false;
  int pattern_ = 0;
  // The last row read in the open pattern.
  int last_row_ = -1;
  int order_line_ = 0;
};

}  // namespace

// For "C#2" the name matches i = 1 and the octave is 2, so the period is entry 13. Anything else
// gives 0, which ParseCell turns into an error.
uint16_t NotePeriod(const std::string& name) {
  if (name.size() != 3) return 0;
  std::string n = name.substr(0, 2);
  // A character that is not a digit lands outside 1..3 as well, so the next test covers it.
  int oct = name[2] - '0';
  if (oct < 1 || oct > 3) return 0;
  for (int i = 0; i < 12; ++i) {
    if (n == kNoteNames[i]) return kPeriods[(oct - 1) * 12 + i];
  }
  return 0;
}

// The reverse of NotePeriod, by exact match: entry 13 gives "C#" from 13 % 12 and '2' from 13 /
// 12. A period that is slightly off gives an empty string.
std::string PeriodNote(uint16_t period) {
  for (int i = 0; i < 36; ++i) {
    if (kPeriods[i] == period) return std::string(kNoteNames[i % 12]) + char('1' + i / 12);
  }
  return "";
}

bool ParseSong(const std::string& text, const std::string& source_name, Song& song,
               ParseError& err) {
  // Clears what an earlier parse left, which would otherwise show up as second titles or duplicate
  // samples. After a failure song holds whatever was read before the error.
  song = Song{};
  Parser p(source_name, song, err);
  return p.Run(text);
}

}  // namespace quavel::music
