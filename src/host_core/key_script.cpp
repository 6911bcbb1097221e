/*
 * Turns key script text into a list of presses and queues them on a machine's keyboard. Each line
 * is cut at '#', then split into a time, a key and options; the time is either a retrace number or
 * a duration. One bad line rejects the whole script, so no partial list reaches the queueing step.
 * One-line scripts must have their separators converted before parsing.
 */
#include "host_core/key_script.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace quavel::host {

using platform::kPicosPerSecond;
using platform::Time;

// The "ms" suffix is tested first because "250ms" also ends in 's', which would leave "250m" and
// fail. For "250ms" the result is 250 * 0.001 = 0.25 seconds' worth of picoseconds.
std::optional<Time> ParseDuration(std::string_view text) {
  std::string s(text);
  double scale = 0;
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
  // Written as !(v >= 0) so that NaN is refused along with negatives. The upper bound applies to
  // the number before scaling, so milliseconds stop at 1000000ms, and it keeps the conversion to
  // an integer in range.
  if (s.empty() || *end != '\0' || !(v >= 0) || v > 1e6) return std::nullopt;
  return static_cast<Time>(std::llround(v * scale * static_cast<double>(kPicosPerSecond)));
}

namespace {
// The latest a press may come: the longest run the front ends take (--seconds 1000000), and
// its retraces at the 400-line modes' 70 Hz with room to spare. Later times could never be
// reached, and sums of them would overflow the picosecond clock.
constexpr Time kLatest = 1'000'000 * kPicosPerSecond;
constexpr uint64_t kLatestRetrace = 71'000'000;
}  // namespace

std::optional<std::vector<KeyPress>> ParseKeyScript(std::string_view text, std::string* error) {
  std::vector<KeyPress> out;
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  // Time of the latest timed line, the base for '+'. Retrace lines leave it alone: "2.5s", "r300",
  // "+500ms" puts the third press at 3 s. A '+' on the first timed line counts from zero.
  Time last = 0;
  auto fail = [&](const std::string& why) -> std::optional<std::vector<KeyPress>> {
    if (error) *error = "key script line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the line's place in the
    // text.
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string when, key;
    if (!(words >> when)) continue;
    if (!(words >> key)) return fail("a time and a key are needed");
    KeyPress p;
    if (when[0] == 'r') {
      // Digits only: strtoull alone would take "r-5" as a huge number and " 5" or "+5" too.
      bool digits = when.size() >= 2 && when.size() <= 20 &&
                    when.find_first_not_of("0123456789", 1) == std::string::npos;
      // At most 19 digits follow the 'r', which always fit in 64 bits, so strtoull cannot
      // saturate.
      unsigned long long n = digits ? std::strtoull(when.c_str() + 1, nullptr, 10) : 0;
      if (!digits) return fail("bad retrace number '" + when + "'");
      if (n > kLatestRetrace)
        return fail("retrace " + when.substr(1) + " is past the " + std::to_string(kLatestRetrace) +
                    " a run can reach");
      p.at_retrace = true;
      p.retrace = n;
    } else {
      bool relative = when[0] == '+';
      auto t = ParseDuration(relative ? std::string_view(when).substr(1) : std::string_view(when));
      if (!t) return fail("bad time '" + when + "'");
      // Both at most kLatest, so the sum cannot overflow.
      p.at = relative ? last + *t : *t;
      if (p.at > kLatest)
        return fail("time '" + when + "' comes " + std::to_string(p.at / kPicosPerSecond) +
                    " s after power-on, past the 1000000 s a run can last");
      last = p.at;
    }
    auto code = platform::KeyByName(key);
    if (!code) return fail("unknown key '" + key + "'");
    p.key = *code;
    std::string word;
    // Options may come in either order; if hold is repeated, the last one wins.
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
  // The swap happens before comments are cut, so in a one-line script a '#' comment ends at the
  // next ';'.
  for (char& c : script)
    if (c == ';') c = '\n';
  return script;
}

void QueueKeys(platform::Machine& m, const std::vector<KeyPress>& keys) {
  // Presses are handed over in script order, which need not be time order, since an absolute time
  // may be earlier than the line before it.
  for (const auto& k : keys) {
    if (k.at_retrace)
      m.keyboard().PressAtRetrace(k.key, k.retrace, k.hold, k.repeat);
    else
      m.keyboard().Press(k.key, k.at, k.hold, k.repeat);
  }
}

}  // namespace quavel::host
