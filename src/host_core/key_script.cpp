/*
 * Parses key scripts into a list of presses and queues them on a machine's keyboard. Text given on
 * one line first goes through InlineKeyScript, then ParseKeyScript builds the list, and QueueKeys
 * passes it on in script order. Parsing stops at the first bad line and returns no partial list.
 */
#include "host_core/key_script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace quavel::host {

using platform::kPicosPerSecond;
using platform::Time;

std::optional<Time> ParseDuration(std::string_view text) {
  std::string s(text);
  double scale = 0;
  // "ms" is tested before "s" because "250ms" ends in both. A number without a unit is refused.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, "ms") == 0) {
    scale = 1e-3;
    s.resize(s.size() - 2);
  } else if (s.size() > 1 && s.back() == 's') {
    scale = 1;
    s.pop_back();
  } else {
    return std::nullopt;
  }
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Written as !(v >= 0), the test turns away NaN as well as negatives. The cap applies to the
  // number before its unit and keeps the product in 64 bits: 1e6 seconds is 1e18 picoseconds.
  // "250ms" comes out as 250000000000.
  if (s.empty() || *end != '\0' || !(v >= 0) || v > 1e6) return std::nullopt;
  return static_cast<Time>(std::llround(v * scale * static_cast<double>(kPicosPerSecond)));
}

std::optional<std::vector<KeyPress>> ParseKeyScript(std::string_view text, std::string* error) {
  std::vector<KeyPress> out;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  Time last = 0;
  auto fail = [&](const std::string& why) -> std::optional<std::vector<KeyPress>> {
    if (error) *error = "key script line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in a message matches the script's own
    // lines.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string when, key;
    if (!(words >> when)) continue;
    if (!(words >> key)) return fail("a time and a key are needed");
    KeyPress p;
    if (when[0] == 'r') {
      char* end = nullptr;
      unsigned long long n = std::strtoull(when.c_str() + 1, &end, 10);
      // The length test catches a bare "r", which strtoull would otherwise turn into 0 with
      // nothing left over.
      if (when.size() < 2 || *end != '\0') return fail("bad retrace number '" + when + "'");
      p.at_retrace = true;
      p.retrace = n;
    } else {
      bool relative = when[0] == '+';
      auto t = ParseDuration(relative ? std::string_view(when).substr(1) : std::string_view(when));
      if (!t) return fail("bad time '" + when + "'");
      // After "2.5s Enter", "+500ms Down" lands at 3 s. Retrace lines do not touch last, so one
      // standing between the two changes nothing, and a "+" on the first timed line counts from 0.
      p.at = relative ? last + *t : *t;
      last = p.at;
    }
    auto code = platform::KeyByName(key);
    if (!code) return fail("unknown key '" + key + "'");
    p.key = *code;
    std::string word;
    // The options may come in either order, and a second hold replaces the first.
    while (words >> word) {
      if (word == "repeat") {
        p.repeat = true;
      } else if (word == "hold") {
        std::string d;
        if (!(words >> d)) return fail("hold needs a duration");
        auto t = ParseDuration(d);
        if (!t) return fail("bad duration '" + d + "'");
        p.hold = *t;
      } else {
        return fail("unknown word '" + word + "'");
      }
    }
    out.push_back(p);
  }
  return out;
}

std::string InlineKeyScript(std::string_view text) {
  std::string script(text);
  // The split happens before comments are looked for, so a '#' in inline text runs to the next ';'
  // and not to the end of the whole script.
  for (char& c : script)
    if (c == ';') c = '\n';
  return script;
}

void QueueKeys(platform::Machine& m, const std::vector<KeyPress>& keys) {
  for (const auto& k : keys) {
    // A press goes by retrace or by time, and the field for the other one is ignored.
    if (k.at_retrace)
      m.keyboard().PressAtRetrace(k.key, k.retrace, k.hold, k.repeat);
    else
      m.keyboard().Press(k.key, k.at, k.hold, k.repeat);
  }
}

}  // namespace quavel::host
