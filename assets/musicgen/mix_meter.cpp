/*
 * Measures a module's loudness while it plays and finds looped samples left ringing in voices
 * whose pattern rows are empty. Attach hooks the meter into a song walk: Mix takes the stereo
 * sums, A-weights them and adds up their power in blocks, while Tick follows the rows and voices.
 * Finish turns the blocks and ringing notes into a reading, so it belongs after the walk. Filter
 * state, blocks and voice tracks carry over from call to call, so one meter serves one walk.
 */
#include "musicgen/mix_meter.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace quavel::music {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBlockSeconds = 0.4;
constexpr int kLoudestBlocks = 8;  // 3.2 s
constexpr double kGateDb = 10;

// The floor meets the curve at its end: a power of 1e-20 is -200 dB, so silence gives a finite
// number.
double Db(double power) {
  return power > 1e-20 ? 10 * std::log10(power) : -200;
}

}  // namespace

MixMeter::MixMeter(const ModInfo& info, double mix_rate, bool through_seam)
    : info_(info), rate_(mix_rate), through_seam_(through_seam) {
  // The A-weighting curve's four corner frequencies: two zeros at 0 Hz for each of the
  // double pole at 20.6 Hz, one each for 107.7 Hz and 737.9 Hz (high-pass sections), and
  // a double pole at 12194 Hz (low-pass sections). Each section goes through the bilinear
  // transform with its corner prewarped, and the chain is scaled to 0 dB at 1 kHz.
  const double k = 2 * rate_;
  // The tangent runs to infinity at half the mix rate, so corners are held to 0.45 of it. At 22050
  // Hz the 12194 Hz corner becomes 9922.5 Hz.
  auto corner = [&](double f) { return k * std::tan(kPi * std::min(f, rate_ * 0.45) / rate_); };
  for (double f : {20.598997, 20.598997, 107.65265, 737.86223}) {
    double w = corner(f);
    sections_.push_back({k / (k + w), -k / (k + w), (w - k) / (k + w)});
  }
  for (int i = 0; i < 2; ++i) {
    double w = corner(12194.217);
    sections_.push_back({w / (k + w), w / (k + w), (w - k) / (k + w)});
  }
  std::complex<double> z = std::polar(1.0, -2 * kPi * 1000 / rate_);  // z^-1 at 1 kHz
  std::complex<double> h = 1;
  for (const auto& s : sections_) h *= (s.b0 + s.b1 * z) / (1.0 + s.a1 * z);
  gain_ = 1 / std::abs(h);
  block_size_ = static_cast<uint32_t>(std::lround(kBlockSeconds * rate_));
  fine_size_ = static_cast<uint32_t>(std::lround(kFineSeconds * rate_));
  // A ring of the last half second of weighted power, 22050 entries at 44100 Hz.
  tail_.assign(static_cast<size_t>(std::lround(0.5 * rate_)), 0.0);
}

double MixMeter::TailDb() const {
  size_t n = static_cast<size_t>(std::min<uint64_t>(mixed_, tail_.size()));
  if (n == 0) return -200;
  double sum = 0;
  // Slots not yet written are zero, so summing the whole ring and dividing by the filled count is
  // right early on too.
  for (double p : tail_) sum += p;
  return Db(sum / n);
}

// Both callbacks hold this meter's address, so it must stay in place and alive as long as the
// options are used.
void MixMeter::Attach(host::SongLengthOptions& options) {
  options.on_stereo = [this](const player::StereoSums* s, uint32_t n) { Mix(s, n); };
  options.on_tick = [this](player::Player& p) { Tick(p); };
}

void MixMeter::Mix(const player::StereoSums* sums, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    // Blocks open only when a sample arrives, so the last may be partly filled but is never empty.
    if (blocks_.empty() || blocks_.back().count == block_size_) blocks_.emplace_back();
    if (fine_.empty() || fine_.back().count == fine_size_) fine_.emplace_back();
    Block& b = blocks_.back();
    Block& fb = fine_.back();
    double both = 0;
    for (int side = 0; side < 2; ++side) {
      // Each sum runs 0..510 with silence at 256 (two voices of -128..127 each).
      double x = ((side == 0 ? sums[i].a : sums[i].b) - 256.0) / 255.0;
      b.plain[side] += x * x;
      fb.plain[side] += x * x;
      auto& st = state_[side];
      for (size_t j = 0; j < sections_.size(); ++j) {
        const Section& s = sections_[j];
        // Each section keeps its previous input and output, in that order, and feeds the next.
        // Samples must therefore arrive in order, without gaps.
        double y = s.b0 * x + s.b1 * st[2 * j] - s.a1 * st[2 * j + 1];
        st[2 * j] = x;
        st[2 * j + 1] = y;
        x = y;
      }
      x *= gain_;
      b.power[side] += x * x;
      fb.power[side] += x * x;
      both += x * x / 2;
    }
    ++b.count;
    ++fb.count;
    tail_[tail_at_] = both;
    tail_at_ = (tail_at_ + 1) % tail_.size();
    ++mixed_;
  }
}

// Runs on every tick, so a row is usually seen several times; new_row marks its first.
void MixMeter::Tick(player::Player& player) {
  if (past_first_pass_) return;
  const auto& seq = player.sequencer();
  // The row now playing is the one before next_row, so at 0 there is none to look at yet.
  if (seq.next_row == 0) return;
  int order = seq.current_order, row = seq.next_row - 1;
  if (order >= info_.song_length || info_.order[order] >= static_cast<int>(info_.patterns.size()))
    return;
  bool new_row = order != last_order_ || row != last_row_;
  if (order != last_order_ || row < last_row_) {
    if (last_order_ >= 0 && order < last_order_) {
      // Jumped back: the rest repeats what was heard, but for the notes that sound across
      // the seam, which the walk through the seam follows to the next jump back.
      if (!through_seam_ || seam_instance_ >= 0) {
        past_first_pass_ = true;
        return;
      }
      seam_instance_ = instance_ + 1;
    }
    // An instance is one visit to a position. Repeating the same position counts as a new one,
    // seen by the row number falling.
    ++instance_;
  }
  const Pattern& pat = info_.patterns[info_.order[order]];
  for (int v = 0; v < 4; ++v) {
    VoiceTrack& t = voices_[v];
    const Cell& c = pat.rows[row][v];
    const player::Voice& voice = player.voice(v + 1);
    if (new_row) {
      // Effects 3 and 5 slide the sounding note towards the new period instead of striking it, so
      // the old strike stands.
      if (c.period && c.effect != 3 && c.effect != 5) {
        t.struck_at = instance_;
        t.sample = c.sample ? c.sample : voice.sample;
      }
      // Bars are 16 rows: row 37 of instance 5 gives 5 * 4 + 2 = 22. A new key starts the count
      // afresh.
      int key = instance_ * 4 + row / 16;
      if (key != t.bar_key) {
        t.bar_key = key;
        t.rows_seen = 0;
        t.broken = false;
      }
      if (c.period || c.sample || c.effect || c.param) t.broken = true;
    }
    // Checked on each tick, so a voice that falls quiet partway through a row breaks the bar as
    // well. Only notes struck in an earlier instance count.
    bool rings = voice.loop_end != 0 && voice.volume_row >= 2 && voice.step != 0 &&
                 voice.data != 0 && t.struck_at >= 0 && t.struck_at < instance_;
    if (!rings) t.broken = true;
    if (new_row && !t.broken) ++t.rows_seen;
    if (t.rows_seen == 16 && !t.broken) {
      // One number for voice and striking instance, so a note ringing through many bars is
      // reported once. Voice index 1 struck in instance 5 gives 4101; the numbers stay distinct
      // below 4096 instances.
      int strike = v * 4096 + t.struck_at;
      std::string name = t.sample >= 1 && t.sample <= 31 ? info_.samples[t.sample - 1].name : "";
      bool meant = !name.empty() && name.back() == '~';
      // Past the seam only the notes struck before it are news: the rest was heard already.
      bool seam = seam_instance_ >= 0 && instance_ >= seam_instance_;
      if (seam && t.struck_at >= seam_instance_) meant = true;
      if (!meant && std::find(reported_.begin(), reported_.end(), strike) == reported_.end()) {
        reported_.push_back(strike);
        ringing_.push_back("voice " + std::to_string(v + 1) + ": looped sample " +
                           std::to_string(t.sample) + " \"" + name + "\" rings on through bar " +
                           std::to_string(row / 16 + 1) + " of position " + std::to_string(order) +
                           " (pattern " + std::to_string(info_.order[order]) +
                           ") where its voice is silent" +
                           (seam ? std::string(", across the jump back") : ""));
      }
      t.broken = true;  // one report per bar
    }
  }
  last_order_ = order;
  last_row_ = row;
}

MixReading MixMeter::Finish(const host::SongLength& length) const {
  MixReading r;
  r.ringing = ringing_;
  // What was mixed after the jump back is left out, or the repeat would count twice.
  uint64_t pass = length.samples_to_jump_back ? length.samples_to_jump_back : length.samples;
  // The division drops the partial block at the end, so each block used below is full.
  size_t count = std::min(blocks_.size(), static_cast<size_t>(pass / block_size_));
  if (count == 0) return r;
  std::vector<double> power(count);
  double mean = 0;
  for (size_t i = 0; i < count; ++i) {
    power[i] = (blocks_[i].power[0] + blocks_[i].power[1]) / (2.0 * blocks_[i].count);
    mean += power[i] / count;
  }
  // The gate: blocks far under the song's mean (silence, the tail of a fade) are left out.
  double gate = mean * std::pow(10.0, -kGateDb / 10);
  double both = 0, sides[2] = {0, 0}, plain[2] = {0, 0};
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    // The gate is a tenth of the mean. In an all-silent song both are zero, so every block is kept
    // and the reading is -200 dB.
    if (power[i] < gate) continue;
    ++kept;
    both += power[i];
    for (int s = 0; s < 2; ++s) {
      sides[s] += blocks_[i].power[s] / blocks_[i].count;
      plain[s] += blocks_[i].plain[s] / blocks_[i].count;
    }
  }
  if (kept == 0) return r;
  r.loudness_db = Db(both / kept);
  for (int s = 0; s < 2; ++s) {
    r.side_db[s] = Db(sides[s] / kept);
    r.plain_side_db[s] = Db(plain[s] / kept);
  }
  double run = 0;
  for (size_t i = 0; i < count; ++i) {
    run += power[i];
    if (i >= kLoudestBlocks) run -= power[i - kLoudestBlocks];
    // Windows count once they hold eight blocks. A song shorter than that uses its growing run
    // from the start instead.
    if (i + 1 >= kLoudestBlocks || count < kLoudestBlocks) {
      double db = Db(run / std::min<size_t>(i + 1, kLoudestBlocks));
      if (db > r.loudest_db) {
        r.loudest_db = db;
        // The window's start in seconds: at i = 9 it covers blocks 2 to 9, giving 0.8. Equal
        // windows keep the earliest.
        r.loudest_at = (i + 1 - std::min<size_t>(i + 1, kLoudestBlocks)) * kBlockSeconds;
      }
    }
  }
  // Windows here don't overlap and aren't gated. Leftover blocks are dropped: 20 blocks give two
  // points. The second value is side 0's level over side 1's.
  for (size_t i = 0; i + kLoudestBlocks <= count; i += kLoudestBlocks) {
    double p = 0, a = 0, b = 0;
    for (size_t j = i; j < i + kLoudestBlocks; ++j) {
      p += power[j];
      a += blocks_[j].power[0] / blocks_[j].count;
      b += blocks_[j].power[1] / blocks_[j].count;
    }
    r.curve.push_back({Db(p / kLoudestBlocks), Db(a) - Db(b)});
  }
  return r;
}

}  // namespace quavel::music
