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
  bool Ok() const { return err_.empty(); }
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

// The sample's length in points and its loop, both even as the module keeps them in words.
struct Extent {
  size_t n = 0;
  size_t loop_start = 0;
  size_t loop_len = 0;  // 0: the sample ends
};

bool ReadExtent(Params& p, Extent& e) {
  double len_s = p.Num("len", 0.5, 0.01, 7.9);
  e.n = static_cast<size_t>(std::lround(len_s * kRate)) & ~size_t{1};
  e.n = std::min(e.n, kMaxBytes);
  double loop_s = p.Num("loop", -1, -1, 7.9);
  if (loop_s >= 0) {
    e.loop_start = static_cast<size_t>(std::lround(loop_s * kRate)) & ~size_t{1};
    if (e.loop_start + 64 > e.n) {
      p.Bad("loop must start at least 64 points before the end");
      return false;
    }
    e.loop_len = e.n - e.loop_start;
  }
  return true;
}

// The hits summed and then saturated, as a break sampled through a hot desk sounds.
void Saturate(std::vector<double>& sig, double drive) {
  for (double& v : sig) v = std::tanh(v * (1 + drive)) / std::tanh(1 + drive);
}

// A drum break: earlier samples of the song laid out on a grid of `step` bytes.
bool LayOutBreak(Params& p, const std::map<int, SampleData>& earlier, std::vector<double>& sig) {
  auto seq = p.Str("seq", "");
  double step = p.Num("step", 768, 16, 8192);
  double gain_ghost = p.Num("ghost", 0.45, 0, 1);
  const size_t n = sig.size();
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
  double drive = p.Num("drive", 0, 0, 20);
  if (drive > 0) Saturate(sig, drive);
  return true;
}

enum class Wave { kSine, kTri, kSaw, kSquare, kPulse, kNoise, kFm, kAdditive, kPluck };

// Everything a tone recipe sets, read once with its default and range.
struct Tone {
  Wave wave = Wave::kSine;
  double root, attack, decay, sustain, release, pw;
  int voices;
  double detune;
  std::vector<double> chord, harm;
  double fm_ratio, fm_index, fm_index_end, fm_time;
  double pitch_from, pitch_time;
  double noise_mix, noise_decay, noise_hp, tone_mix;
  int mode;  // filter: 0 low-pass, 1 high-pass, 2 band-pass, -1 none
  double cutoff, cutoff_end, cutoff_time, reso, drive, damp;
  double lfo_rate, lfo_depth;
  uint32_t seed;
};

void ReadTone(Params& p, const Recipe& r, const std::string& wave, Tone& k) {
  k.root = p.Num("root", 261.63, 8, 4000);
  k.attack = p.Num("attack", 0.002, 0, 8);
  k.decay = p.Num("decay", 0, 0, 20);
  k.sustain = p.Num("sustain", 1, 0, 1);
  k.release = p.Num("release", 0.01, 0, 8);
  k.pw = p.Num("pw", 0.5, 0.02, 0.98);
  k.voices = static_cast<int>(p.Num("voices", 1, 1, 8));
  k.detune = p.Num("detune", 0, 0, 100);
  k.chord = p.List("chord", "0");
  k.harm = p.List("harm", "1");
  k.fm_ratio = p.Num("fm_ratio", 1, 0.01, 32);
  k.fm_index = p.Num("fm_index", 0, 0, 40);
  k.fm_index_end = p.Num("fm_index_end", k.fm_index, 0, 40);
  k.fm_time = p.Num("fm_time", 0.1, 0.001, 20);
  k.pitch_from = p.Num("pitch_from", 1, 0.05, 32);
  k.pitch_time = p.Num("pitch_time", 0.03, 0.001, 10);
  k.noise_mix = p.Num("noise", wave == "noise" ? 1 : 0, 0, 1);
  k.noise_decay = p.Num("noise_decay", 0, 0, 20);
  k.noise_hp = p.Num("noise_hp", 0, 0, 4000);
  k.tone_mix = wave == "noise" ? 0 : p.Num("tone", 1, 0, 1);
  std::string filter = p.Str("filter", "none");
  k.cutoff = p.Num("cutoff", 2000, 20, 4096);
  k.cutoff_end = p.Num("cutoff_end", k.cutoff, 20, 4096);
  k.cutoff_time = p.Num("cutoff_time", 0.2, 0.001, 20);
  k.reso = p.Num("reso", 0, 0, 0.95);
  k.drive = p.Num("drive", 0, 0, 20);
  k.damp = p.Num("damp", 0.5, 0, 1);
  k.lfo_rate = p.Num("lfo", 0, 0, 20);
  k.lfo_depth = p.Num("lfo_depth", 0, 0, 1);
  k.seed = static_cast<uint32_t>(p.Num("seed", r.number * 7919 + 17, 0, 4e9));
  k.mode = filter == "lp" ? 0 : filter == "hp" ? 1 : filter == "bp" ? 2 : -1;
  if (filter != "none" && k.mode < 0) p.Bad("filter=" + filter + " is not lp, hp, bp or none");
  static const std::map<std::string, Wave> kWaves = {
      {"sine", Wave::kSine},     {"tri", Wave::kTri},           {"saw", Wave::kSaw},
      {"square", Wave::kSquare}, {"pulse", Wave::kPulse},       {"noise", Wave::kNoise},
      {"fm", Wave::kFm},         {"additive", Wave::kAdditive}, {"pluck", Wave::kPluck}};
  auto it = kWaves.find(wave);
  if (it == kWaves.end()) {
    p.Bad("wave=" + wave + " is not a known wave");
  } else {
    k.wave = it->second;
  }
}

// The loop holds whole cycles only, which rounds each pitch to a multiple of 8192 / loop
// length Hz. Shorten the loop (by up to a sixth) to the length that keeps the chord's notes
// closest to their pitch, the root counting most.
void FitLoopToChord(const Tone& k, Extent& e) {
  auto cost = [&](size_t len) {
    double c = 0;
    for (size_t i = 0; i < k.chord.size(); ++i) {
      double f = k.root * std::pow(2.0, k.chord[i] / 12.0);
      double cents = 1200.0 * std::log2(Quantise(f, len) / f);
      c += cents * cents * (i == 0 ? 4.0 : 1.0);
    }
    return c;
  };
  size_t best = e.loop_len;
  double best_cost = cost(e.loop_len);
  for (size_t len = e.loop_len; len >= 64 && len * 6 >= e.loop_len * 5; len -= 2) {
    double c = cost(len);
    if (c < best_cost - 1e-9) {
      best_cost = c;
      best = len;
    }
  }
  e.loop_start += e.loop_len - best;
  e.loop_len = best;
}

struct Osc {
  double freq, phase, gain;
};

// Oscillator set: every chord note times every unison voice, the voices spread over
// `detune` cents and started at random phases.
std::vector<Osc> MakeOscillators(const Tone& k, size_t loop_len, Noise& noise) {
  std::vector<Osc> oscs;
  for (double semis : k.chord) {
    for (int v = 0; v < k.voices; ++v) {
      double cents = k.voices == 1 ? 0 : k.detune * (2.0 * v / (k.voices - 1) - 1.0);
      double f = k.root * std::pow(2.0, semis / 12.0 + cents / 1200.0);
      double phase = k.voices == 1 ? 0 : (noise.Next() + 1) * 0.5;
      oscs.push_back({Quantise(f, loop_len), phase, 1.0});
    }
  }
  return oscs;
}

// Karplus-Strong strings, one delay line per oscillator, each filled with noise.
struct KsString {
  std::vector<double> line;
  size_t pos = 0;
  double last = 0;
};

std::vector<KsString> MakeStrings(const std::vector<Osc>& oscs, Noise& noise) {
  std::vector<KsString> ks;
  for (const auto& o : oscs) {
    KsString s;
    size_t d = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / o.freq)));
    for (size_t i = 0; i < d; ++i) s.line.push_back(noise.Next());
    ks.push_back(s);
  }
  return ks;
}

// Amplitude envelope: attack, then exponential decay towards the sustain level; a sample
// that ends fades out over its last `release` seconds.
double Envelope(const Tone& k, size_t i, size_t n, size_t loop_len) {
  double t = i / kRate;
  double rel_pts = k.release * kRate;
  double env = k.attack > 0 && t < k.attack ? t / k.attack : 1.0;
  if (t >= k.attack && k.decay > 0)
    env = k.sustain + (1 - k.sustain) * std::exp(-(t - k.attack) / k.decay);
  if (loop_len == 0 && rel_pts > 0 && i + rel_pts > n) env *= (n - i) / rel_pts;
  return env;
}

// One point of the strings: each line's head is out, and the averaged pair goes back in,
// a little quieter, which is the string's damping.
double PluckStrings(std::vector<KsString>& ks, double damp) {
  double tone = 0;
  for (auto& s : ks) {
    double cur = s.line[s.pos];
    double nxt = s.line[(s.pos + 1) % s.line.size()];
    double v = cur * (1 - damp * 0.5) + nxt * damp * 0.5;
    s.line[s.pos] = v * 0.998;
    s.pos = (s.pos + 1) % s.line.size();
    tone += cur;
  }
  return tone;
}

// One point of one oscillator at phase `ph` (0..1) moving `dt` a point.
double WavePoint(const Tone& k, double ph, double dt, double f, double fm_idx) {
  switch (k.wave) {
    case Wave::kSine:
      return std::sin(2 * kPi * ph);
    case Wave::kTri:
      return 1.0 - 4.0 * std::abs(ph - 0.5);
    case Wave::kSaw:
      return 2.0 * ph - 1.0 - PolyBlep(ph, dt);
    case Wave::kSquare:
    case Wave::kPulse: {
      double w = k.wave == Wave::kSquare ? 0.5 : k.pw;
      return (ph < w ? 1.0 : -1.0) + PolyBlep(ph, dt) - PolyBlep(std::fmod(ph + 1 - w, 1.0), dt);
    }
    case Wave::kFm: {
      double m = std::sin(2 * kPi * std::fmod(ph * k.fm_ratio, 1.0));
      return std::sin(2 * kPi * ph + fm_idx * m);
    }
    case Wave::kAdditive: {
      double v = 0;
      for (size_t h = 0; h < k.harm.size(); ++h) {
        if ((h + 1) * f < kRate * 0.45)
          v += k.harm[h] * std::sin(2 * kPi * std::fmod(ph * (h + 1), 1.0));
      }
      return v;
    }
    case Wave::kNoise:
    case Wave::kPluck:
      break;
  }
  return 0;
}

// One point of every oscillator, bent by the pitch envelope, summed; the phases advance.
double SumOscillators(const Tone& k, std::vector<Osc>& oscs, double t, double pitch) {
  double idx = k.fm_index_end + (k.fm_index - k.fm_index_end) * std::exp(-t / k.fm_time);
  double tone = 0;
  for (auto& o : oscs) {
    double f = o.freq * pitch;
    double dt = f / kRate;
    double ph = o.phase;
    tone += WavePoint(k, ph, dt, f, idx) * o.gain;
    o.phase = std::fmod(ph + dt, 1.0);
  }
  return tone;
}

// One-pole high-pass on the noise, to thin it to a hiss.
struct NoiseHighPass {
  double state = 0, prev = 0;
  double Run(double nz, double corner) {
    double a = 1.0 / (1.0 + 2 * kPi * corner / kRate);
    state = a * (state + nz - prev);
    prev = nz;
    return state;
  }
};

// The tone, point by point: oscillators or strings, the noise, the filter sweep, the
// drive and the tremolo, under the envelope.
void RenderTone(const Tone& k, const Extent& e, std::vector<double>& sig) {
  Noise noise(k.seed);
  std::vector<Osc> oscs = MakeOscillators(k, e.loop_len, noise);
  std::vector<KsString> ks;
  if (k.wave == Wave::kPluck) ks = MakeStrings(oscs, noise);
  Svf svf;
  NoiseHighPass hp;
  double mod_phase = 0;
  double lfo_hz = Quantise(k.lfo_rate, e.loop_len);  // whole tremolo cycles per loop too
  for (size_t i = 0; i < e.n; ++i) {
    double t = i / kRate;
    double env = Envelope(k, i, e.n, e.loop_len);
    double pitch = 1 + (k.pitch_from - 1) * std::exp(-t / k.pitch_time);
    double tone =
        k.wave == Wave::kPluck ? PluckStrings(ks, k.damp) : SumOscillators(k, oscs, t, pitch);
    tone /= std::sqrt(static_cast<double>(std::max<size_t>(1, oscs.size())));
    double nz = noise.Next();
    if (k.noise_hp > 0) nz = hp.Run(nz, k.noise_hp);
    double nenv = k.noise_decay > 0 ? std::exp(-t / k.noise_decay) : 1.0;
    double s = tone * k.tone_mix + nz * k.noise_mix * nenv;
    if (k.mode >= 0) {
      double c = k.cutoff_end + (k.cutoff - k.cutoff_end) * std::exp(-t / k.cutoff_time);
      s = svf.Run(s, c, 1.0 - k.reso, k.mode);
    }
    if (k.drive > 0) s = std::tanh(s * (1 + k.drive)) / std::tanh(1 + k.drive);
    if (k.lfo_rate > 0) {
      s *= 1 - k.lfo_depth * 0.5 * (1 - std::cos(2 * kPi * mod_phase));
      mod_phase = std::fmod(mod_phase + lfo_hz / kRate, 1.0);
    }
    sig[i] = s * env;
  }
}

// A baked echo (delay and feedback) for samples that end.
void AddEcho(Params& p, size_t loop_len, std::vector<double>& sig) {
  double echo = p.Num("echo", 0, 0, 2);
  double echo_fb = p.Num("echo_fb", 0.4, 0, 0.9);
  if (echo > 0 && loop_len == 0) {
    size_t d = static_cast<size_t>(echo * kRate);
    for (size_t i = d; i < sig.size(); ++i) sig[i] += sig[i - d] * echo_fb;
  }
}

// A tone recipe: read, its loop fitted to the chord, rendered, and its echo added.
bool SynthesiseTone(Params& p, const Recipe& r, const std::string& wave, Extent& e,
                    std::vector<double>& sig) {
  Tone k;
  ReadTone(p, r, wave, k);
  if (!p.Ok()) return false;
  if (e.loop_len > 0) FitLoopToChord(k, e);
  RenderTone(k, e, sig);
  AddEcho(p, e.loop_len, sig);
  return true;
}

// Centre the sample: a pulse narrower than half, a plucked string's first noise or a kick's
// first half cycle carry a mean (DC) that the player would step in and out of at every note
// start and cut, a click. A one-pole high-pass at 10 Hz takes it out and leaves everything a
// listener hears (the lowest note of the set is near 30 Hz).
void RemoveDc(std::vector<double>& sig) {
  constexpr double kDcCorner = 10.0;
  const double r_dc = 1.0 - 2 * kPi * kDcCorner / kRate;
  double dc_in = 0, dc_out = 0;
  for (double& v : sig) {
    double y = v - dc_in + r_dc * dc_out;
    dc_in = v;
    dc_out = y;
    v = y;
  }
}

// Blend the loop's last points into the points just before the loop start, so the jump back
// to the start continues the sound where the blend leaves it.
void CrossFadeLoop(double fade, const Extent& e, std::vector<double>& sig) {
  size_t x = std::min({static_cast<size_t>(fade * kRate), e.loop_len / 2, e.loop_start});
  for (size_t i = 0; i < x; ++i) {
    double a = static_cast<double>(i) / x;
    size_t dst = e.n - x + i, src = e.loop_start - x + i;
    sig[dst] = sig[dst] * (1 - a) + sig[src] * a;
  }
}

// Scale the loudest point to full 8-bit scale and round to the module's signed bytes.
bool ToBytes(Params& p, const std::vector<double>& sig, std::vector<int8_t>& bytes) {
  double peak = 0;
  for (double v : sig) peak = std::max(peak, std::abs(v));
  if (peak <= 1e-9) {
    p.Bad("the sample is silent");
    return false;
  }
  bytes.resize(sig.size());
  for (size_t i = 0; i < sig.size(); ++i) {
    long v = std::lround(sig[i] / peak * 127.0);
    bytes[i] = static_cast<int8_t>(std::clamp(v, -128L, 127L));
  }
  return true;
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
  Extent e;
  if (!ReadExtent(p, e)) return false;
  std::vector<double> sig(e.n, 0.0);
  if (wave == "break") {
    if (!LayOutBreak(p, earlier, sig)) return false;
  } else if (!SynthesiseTone(p, r, wave, e, sig)) {
    return false;
  }
  double fade = p.Num("xfade", 0.06, 0.001, 2);
  if (!p.CheckUnused()) return false;
  RemoveDc(sig);
  if (e.loop_len > 0) CrossFadeLoop(fade, e, sig);
  if (!ToBytes(p, sig, out.bytes)) return false;
  out.loop_start = static_cast<uint32_t>(e.loop_start);
  out.loop_length = static_cast<uint32_t>(e.loop_len);
  return true;
}

}  // namespace quavel::music
