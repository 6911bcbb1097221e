// The synthesiser. Every sample is rendered at 8192 points a second, the rate at which the
// player reads a sample for note C-2 (period 428: 3506176 / 428 = 8192 bytes a second), so
// a recipe's root frequency is the pitch the sample has at C-2. Oscillators are band-limited
// (polyBLEP), looped samples keep every oscillator on a whole number of cycles per loop and
// cross-fade their loop end into the sound just before the loop start, so a sustained note
// loops without a click. Noise comes from a fixed generator seeded by the recipe.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "musicgen/song.h"

namespace quavel::music {
namespace {

constexpr double kRate = 8192.0;
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxBytes = 65534;

// xorshift32: fixed sequence for a seed, the same on every machine.
struct Noise {
  uint32_t s;
  explicit Noise(uint32_t seed) : s(seed ? seed : 0x9E3779B9u) {}
  double Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return (s / 4294967295.0) * 2.0 - 1.0;
  }
};

double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class Params {
 public:
  Params(const Recipe& r, std::string& err) : r_(r), err_(err) {}
  double Num(const std::string& key, double def, double lo, double hi) {
    used_.insert(key);
    auto it = r_.params.find(key);
    if (it == r_.params.end()) return def;
    char* end = nullptr;
    double v = std::strtod(it->second.c_str(), &end);
    if (end == it->second.c_str() || *end != 0 || !(v >= lo && v <= hi)) {
      Bad(key + "=" + it->second + " is not a number in " + Fmt(lo) + ".." + Fmt(hi));
      return def;
    }
    return v;
  }
  std::string Str(const std::string& key, const std::string& def) {
    used_.insert(key);
    auto it = r_.params.find(key);
    return it == r_.params.end() ? def : it->second;
  }
  std::vector<double> List(const std::string& key, const std::string& def) {
    std::vector<double> out;
    std::string s = Str(key, def);
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ',')) {
      char* end = nullptr;
      double v = std::strtod(item.c_str(), &end);
      if (item.empty() || *end != 0) {
        Bad(key + "=" + s + " is not a list of numbers");
        return {};
      }
      out.push_back(v);
    }
    return out;
  }
  void Bad(const std::string& msg) {
    if (err_.empty()) {
      err_ = "line " + std::to_string(r_.line) + ": sample " + std::to_string(r_.number) + " \"" +
             r_.name + "\": " + msg;
    }
  }
  bool CheckUnused() {
    for (const auto& [k, v] : r_.params) {
      if (!used_.count(k)) Bad("unknown key '" + k + "'");
    }
    return err_.empty();
  }

 private:
  static std::string Fmt(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
  }
  const Recipe& r_;
  std::string& err_;
  std::set<std::string> used_;
};

// State-variable filter (Chamberlin), run twice per point for stability at high cutoffs.
struct Svf {
  double low = 0, band = 0;
  double Run(double in, double cutoff, double q, int mode) {
    double f = 2.0 * std::sin(kPi * std::min(cutoff, kRate * 0.24) / (kRate * 2.0));
    double high = 0;
    for (int i = 0; i < 2; ++i) {
      high = in - low - q * band;
      band += f * high;
      low += f * band;
    }
    return mode == 0 ? low : mode == 1 ? high : band;
  }
};

double Quantise(double f, size_t loop_len) {
  if (loop_len == 0) return f;
  double cycles = std::max(1.0, std::round(f * loop_len / kRate));
  return cycles * kRate / loop_len;
}

}  // namespace

bool Synthesise(const Recipe& r, const std::map<int, SampleData>& earlier, SampleData& out,
                std::string& err) {
  err.clear();
  Params p(r, err);
  out = SampleData{};
  out.name = r.name;
  out.volume = static_cast<uint8_t>(p.Num("vol", 64, 0, 64));
  out.finetune = static_cast<int8_t>(p.Num("finetune", 0, -8, 7));
  std::string wave = p.Str("wave", "sine");
  double len_s = p.Num("len", 0.5, 0.01, 7.9);
  size_t n = static_cast<size_t>(std::lround(len_s * kRate)) & ~size_t{1};
  n = std::min(n, kMaxBytes);
  double loop_s = p.Num("loop", -1, -1, 7.9);
  size_t loop_start = 0, loop_len = 0;
  if (loop_s >= 0) {
    loop_start = static_cast<size_t>(std::lround(loop_s * kRate)) & ~size_t{1};
    if (loop_start + 64 > n) {
      p.Bad("loop must start at least 64 points before the end");
      return false;
    }
    loop_len = n - loop_start;
  }
  std::vector<double> sig(n, 0.0);

  if (wave == "break") {
    // A drum break: earlier samples of the song laid out on a grid of `step` bytes.
    auto seq = p.Str("seq", "");
    double step = p.Num("step", 768, 16, 8192);
    double gain_ghost = p.Num("ghost", 0.45, 0, 1);
    std::stringstream in(seq);
    std::string tok;
    size_t pos = 0;
    while (std::getline(in, tok, ',')) {
      std::stringstream parts(tok);
      std::string one;
      while (std::getline(parts, one, '+')) {
        double g = 1.0;
        if (!one.empty() && one.back() == 'g') {
          g = gain_ghost;
          one.pop_back();
        }
        int num = std::atoi(one.c_str());
        if (num == 0) continue;
        auto it = earlier.find(num);
        if (it == earlier.end()) {
          p.Bad("seq names sample " + one + ", not defined before this one");
          return false;
        }
        const auto& src = it->second.bytes;
        for (size_t i = 0; i < src.size() && pos + i < n; ++i) sig[pos + i] += g * src[i] / 128.0;
      }
      pos = static_cast<size_t>(std::lround((pos / step + 1) * step));
    }
    // The hits summed and then saturated, as a break sampled through a hot desk sounds.
    double drive = p.Num("drive", 0, 0, 20);
    if (drive > 0) {
      for (double& v : sig) v = std::tanh(v * (1 + drive)) / std::tanh(1 + drive);
    }
  } else {
    double root = p.Num("root", 261.63, 8, 4000);
    double attack = p.Num("attack", 0.002, 0, 8);
    double decay = p.Num("decay", 0, 0, 20);
    double sustain = p.Num("sustain", 1, 0, 1);
    double release = p.Num("release", 0.01, 0, 8);
    double pw = p.Num("pw", 0.5, 0.02, 0.98);
    int voices = static_cast<int>(p.Num("voices", 1, 1, 8));
    double detune = p.Num("detune", 0, 0, 100);
    auto chord = p.List("chord", "0");
    auto harm = p.List("harm", "1");
    double fm_ratio = p.Num("fm_ratio", 1, 0.01, 32);
    double fm_index = p.Num("fm_index", 0, 0, 40);
    double fm_index_end = p.Num("fm_index_end", fm_index, 0, 40);
    double fm_time = p.Num("fm_time", 0.1, 0.001, 20);
    double pitch_from = p.Num("pitch_from", 1, 0.05, 32);
    double pitch_time = p.Num("pitch_time", 0.03, 0.001, 10);
    double noise_mix = p.Num("noise", wave == "noise" ? 1 : 0, 0, 1);
    double noise_decay = p.Num("noise_decay", 0, 0, 20);
    double noise_hp = p.Num("noise_hp", 0, 0, 4000);
    double tone_mix = wave == "noise" ? 0 : p.Num("tone", 1, 0, 1);
    std::string filter = p.Str("filter", "none");
    double cutoff = p.Num("cutoff", 2000, 20, 4096);
    double cutoff_end = p.Num("cutoff_end", cutoff, 20, 4096);
    double cutoff_time = p.Num("cutoff_time", 0.2, 0.001, 20);
    double reso = p.Num("reso", 0, 0, 0.95);
    double drive = p.Num("drive", 0, 0, 20);
    double damp = p.Num("damp", 0.5, 0, 1);
    double lfo_rate = p.Num("lfo", 0, 0, 20);
    double lfo_depth = p.Num("lfo_depth", 0, 0, 1);
    uint32_t seed = static_cast<uint32_t>(p.Num("seed", r.number * 7919 + 17, 0, 4e9));
    int mode = filter == "lp" ? 0 : filter == "hp" ? 1 : filter == "bp" ? 2 : -1;
    if (filter != "none" && mode < 0) p.Bad("filter=" + filter + " is not lp, hp, bp or none");
    static const std::set<std::string> kWaves = {"sine",  "tri", "saw",      "square", "pulse",
                                                 "noise", "fm",  "additive", "pluck"};
    if (!kWaves.count(wave)) p.Bad("wave=" + wave + " is not a known wave");
    if (!err.empty()) return false;

    Noise noise(seed);
    // Oscillator set: every chord note times every unison voice.
    struct Osc {
      double freq, phase, gain;
    };
    if (loop_len > 0) {
      // The loop holds whole cycles only, which rounds each pitch to a multiple of
      // 8192 / loop length Hz. Shorten the loop (by up to a sixth) to the length that
      // keeps the chord's notes closest to their pitch, the root counting most.
      auto cost = [&](size_t len) {
        double c = 0;
        for (size_t k = 0; k < chord.size(); ++k) {
          double f = root * std::pow(2.0, chord[k] / 12.0);
          double cents = 1200.0 * std::log2(Quantise(f, len) / f);
          c += cents * cents * (k == 0 ? 4.0 : 1.0);
        }
        return c;
      };
      size_t best = loop_len;
      double best_cost = cost(loop_len);
      for (size_t len = loop_len; len >= 64 && len * 6 >= loop_len * 5; len -= 2) {
        double c = cost(len);
        if (c < best_cost - 1e-9) {
          best_cost = c;
          best = len;
        }
      }
      loop_start += loop_len - best;
      loop_len = best;
    }
    std::vector<Osc> oscs;
    for (double semis : chord) {
      for (int v = 0; v < voices; ++v) {
        double cents = voices == 1 ? 0 : detune * (2.0 * v / (voices - 1) - 1.0);
        double f = root * std::pow(2.0, semis / 12.0 + cents / 1200.0);
        double phase = voices == 1 ? 0 : (noise.Next() + 1) * 0.5;
        oscs.push_back({Quantise(f, loop_len), phase, 1.0});
      }
    }
    // Karplus-Strong strings, one delay line per chord note.
    struct Ks {
      std::vector<double> line;
      size_t pos = 0;
      double last = 0;
    };
    std::vector<Ks> ks;
    if (wave == "pluck") {
      for (const auto& o : oscs) {
        Ks k;
        size_t d = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / o.freq)));
        for (size_t i = 0; i < d; ++i) k.line.push_back(noise.Next());
        ks.push_back(k);
      }
    }
    Svf svf;
    double hp_state = 0, hp_prev = 0;
    double mod_phase = 0;
    double rel_pts = release * kRate;
    double lfo_hz = Quantise(lfo_rate, loop_len);  // whole tremolo cycles per loop too
    for (size_t i = 0; i < n; ++i) {
      double t = i / kRate;
      // Amplitude envelope: attack, then exponential decay towards the sustain level.
      double env = attack > 0 && t < attack ? t / attack : 1.0;
      if (t >= attack && decay > 0) env = sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
      if (loop_len == 0 && rel_pts > 0 && i + rel_pts > n) env *= (n - i) / rel_pts;
      double pitch = 1 + (pitch_from - 1) * std::exp(-t / pitch_time);
      double tone = 0;
      if (wave == "pluck") {
        for (auto& k : ks) {
          double cur = k.line[k.pos];
          double nxt = k.line[(k.pos + 1) % k.line.size()];
          double v = cur * (1 - damp * 0.5) + nxt * damp * 0.5;
          k.line[k.pos] = v * 0.998;
          k.pos = (k.pos + 1) % k.line.size();
          tone += cur;
        }
      } else {
        double idx = fm_index_end + (fm_index - fm_index_end) * std::exp(-t / fm_time);
        for (auto& o : oscs) {
          double f = o.freq * pitch;
          double dt = f / kRate;
          double ph = o.phase;
          double v = 0;
          if (wave == "sine") {
            v = std::sin(2 * kPi * ph);
          } else if (wave == "tri") {
            v = 1.0 - 4.0 * std::abs(ph - 0.5);
          } else if (wave == "saw") {
            v = 2.0 * ph - 1.0 - PolyBlep(ph, dt);
          } else if (wave == "square" || wave == "pulse") {
            double w = wave == "square" ? 0.5 : pw;
            v = (ph < w ? 1.0 : -1.0) + PolyBlep(ph, dt) - PolyBlep(std::fmod(ph + 1 - w, 1.0), dt);
          } else if (wave == "fm") {
            double m = std::sin(2 * kPi * std::fmod(ph * fm_ratio, 1.0));
            v = std::sin(2 * kPi * ph + idx * m);
          } else if (wave == "additive") {
            for (size_t h = 0; h < harm.size(); ++h) {
              if ((h + 1) * f < kRate * 0.45)
                v += harm[h] * std::sin(2 * kPi * std::fmod(ph * (h + 1), 1.0));
            }
          }
          tone += v * o.gain;
          o.phase = std::fmod(ph + dt, 1.0);
        }
      }
      tone /= std::sqrt(static_cast<double>(std::max<size_t>(1, oscs.size())));
      double nz = noise.Next();
      if (noise_hp > 0) {
        double a = 1.0 / (1.0 + 2 * kPi * noise_hp / kRate);
        hp_state = a * (hp_state + nz - hp_prev);
        hp_prev = nz;
        nz = hp_state;
      }
      double nenv = noise_decay > 0 ? std::exp(-t / noise_decay) : 1.0;
      double s = tone * tone_mix + nz * noise_mix * nenv;
      if (mode >= 0) {
        double c = cutoff_end + (cutoff - cutoff_end) * std::exp(-t / cutoff_time);
        s = svf.Run(s, c, 1.0 - reso, mode);
      }
      if (drive > 0) s = std::tanh(s * (1 + drive)) / std::tanh(1 + drive);
      if (lfo_rate > 0) {
        s *= 1 - lfo_depth * 0.5 * (1 - std::cos(2 * kPi * mod_phase));
        mod_phase = std::fmod(mod_phase + lfo_hz / kRate, 1.0);
      }
      sig[i] = s * env;
    }
    // A baked echo (delay and feedback) for samples that end.
    double echo = p.Num("echo", 0, 0, 2);
    double echo_fb = p.Num("echo_fb", 0.4, 0, 0.9);
    if (echo > 0 && loop_len == 0) {
      size_t d = static_cast<size_t>(echo * kRate);
      for (size_t i = d; i < n; ++i) sig[i] += sig[i - d] * echo_fb;
    }
  }
  double fade = p.Num("xfade", 0.06, 0.001, 2);
  if (!p.CheckUnused()) return false;

  // Centre the sample: a pulse narrower than half, a plucked string's first noise or a
  // kick's first half cycle carry a mean (DC) that the player would step in and out of at
  // every note start and cut, a click. A one-pole high-pass at 10 Hz takes it out and
  // leaves everything a listener hears (the lowest note of the set is near 30 Hz).
  constexpr double kDcCorner = 10.0;
  const double r_dc = 1.0 - 2 * kPi * kDcCorner / kRate;
  double dc_in = 0, dc_out = 0;
  for (double& v : sig) {
    double y = v - dc_in + r_dc * dc_out;
    dc_in = v;
    dc_out = y;
    v = y;
  }

  if (loop_len > 0) {
    // Blend the loop's last points into the points just before the loop start, so the jump
    // back to the start continues the sound where the blend leaves it.
    size_t x = std::min({static_cast<size_t>(fade * kRate), loop_len / 2, loop_start});
    for (size_t i = 0; i < x; ++i) {
      double a = static_cast<double>(i) / x;
      size_t dst = n - x + i, src = loop_start - x + i;
      sig[dst] = sig[dst] * (1 - a) + sig[src] * a;
    }
  }
  double peak = 0;
  for (double v : sig) peak = std::max(peak, std::abs(v));
  if (peak <= 1e-9) {
    p.Bad("the sample is silent");
    return false;
  }
  out.bytes.resize(n);
  for (size_t i = 0; i < n; ++i) {
    long v = std::lround(sig[i] / peak * 127.0);
    out.bytes[i] = static_cast<int8_t>(std::clamp(v, -128L, 127L));
  }
  out.loop_start = static_cast<uint32_t>(loop_start);
  out.loop_length = static_cast<uint32_t>(loop_len);
  return true;
}

}  // namespace quavel::music
