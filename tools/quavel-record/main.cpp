// quavel-record: runs the show headless in virtual time, driven by a key script, and records
// what a user would have seen and heard: PNG frames, a WAV file, a video file, a trace of
// one line per frame, the text screen at the end.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/audio_wav.h"
#include "host/command_line.h"
#include "host_core/input_file.h"
#include "host/paths.h"
#include "host/play_module.h"
#include "host/recorder.h"
#include "host/trace_text.h"
#include "host_core/headless.h"
#include "show/quavel.h"

namespace {

// The frame trace's fields, for the help text: one field a line, so that the man page made
// from it (help2man) lays them out as a table.
constexpr const char* kFrameTraceHelp =
    "Frame trace: one line per vertical retrace, as key-value pairs:\n"
    "  retrace 123 time 1.754385 size 320x200 crc 1a2b3c4d mode 13 start 0 pan 0 dac "
    "5e6f7a8b pix 9c0d1e2f open quavel.017\n"
    "\n"
    "Frame trace fields:\n"
    "  retrace   the retrace's number since power-on\n"
    "  time      its virtual time (s)\n"
    "  size      the frame's pixels\n"
    "  crc       CRC-32 of its R, G, B bytes\n"
    "  mode      the BIOS video mode last set (hex)\n"
    "  start     the display start address latched at this retrace: where the next frame\n"
    "            begins (decimal)\n"
    "  pan       the attribute controller's horizontal panning register (decimal)\n"
    "  dac       CRC-32 of the 768 DAC bytes (6-bit values as stored)\n"
    "  pix       CRC-32 of the frame's colour indices before the DAC ('-' in text mode)\n"
    "  open      the files the program opened through DOS since the line before,\n"
    "            comma-separated (left out when none)\n"
    "\n"
    "Every CRC-32 is zlib's crc32 of those bytes, in hex.";

// What the options parse into. Fields of rec go to the Recorder as they are; the loose ones are
// turned into something else by main first, such as card through ParseCard, or serve the run and
// the printing after it.
struct CommandLine {
  std::string keys_file, data_dir = quavel::host::DefaultDataDir(), keys_inline;
  std::string card = "sb16";
  std::string exe_dir = quavel::host::ExecutableDir().string();
  double seconds = 3600;
  // Both are answered from the RunResult once the run is over, which is why they stand here and
  // not in rec, as the recorder's own pcm_digest does.
  bool trace = false, screen = false;
  std::vector<uint64_t> png_at;
  std::string trace_filter;
  std::string voices;
  quavel::host::RecordOptions rec;
};

// The options hold references into c and are written only when ParseCommandLine runs, so c has to
// stay where it is from here until the parse is done.
void AddOptions(CLI::App& app, CommandLine& c) {
  quavel::host::RecordOptions& rec = c.rec;
  app.add_option("--keys", c.keys_file, "Key script file (one press a line)");
  app.add_option("--key", c.keys_inline, "Key script lines, ';' between lines");
  app.add_option("--data", c.data_dir, "Folder holding quavel.001 .. quavel.030");
  app.add_option("--card", c.card, "Sound card: sb16, sbpro, sb, none");
  app.add_option("--exe-dir", c.exe_dir,
                 "The folder the program seems to run from (its DOS path, which the intro's "
                 "prompt shows); this program's own folder unless given");
  app.add_option("--seconds", c.seconds, "Stop after this much virtual time")
      ->check(quavel::host::SecondsCheck());
  // The option's handle is kept so that --png-every and --png-at can require it: either of them
  // without --png is refused while parsing.
  auto* png = app.add_option("--png", rec.png_dir, "Write PNG frames into this folder");
  app.add_option("--png-every", rec.png_every, "A PNG every n-th retrace")->needs(png);
  // The delimiter lets one argument carry several retraces: 70,140 gives the two entries 70 and
  // 140.
  app.add_option("--png-at", c.png_at, "PNGs at these retraces")->delimiter(',')->needs(png);
  app.add_option("--wav", rec.wav,
                 "Write the sound to this WAV file (silence for the show's length without a "
                 "sound card)");
  app.add_option("--wav-rate", rec.wav_rate, "Resample the WAV to this rate (Hz)")
      ->check(CLI::Range(quavel::host::kMinWavRate, quavel::host::kMaxWavRate));
  app.add_option("--video", rec.video, "Write a video file with sound (needs ffmpeg)");
  app.add_option("--frame-trace", rec.frame_trace,
                 "Write one line per frame to this file (its fields are below)");
  app.add_flag("--pcm-digest", rec.pcm_digest,
               "Print a digest of the sound the devices put out (frames, formats, FNV-1a)");
  app.add_flag("--trace", c.trace,
               "Print every port access, interrupt and DOS, BIOS and XMS call, with its virtual "
               "time and retrace number");
  app.add_option("--trace-filter", c.trace_filter,
                 "Print only these: ports in hex (3c8,3c9) or dos, bios, xms, irq, int, ports");
  app.add_flag("--screen", c.screen, "Print the text screen at the end");
  app.add_option("--voices", c.voices,
                 "Write the player's four voice records at every retrace to this file: "
                 "'retrace N' then, for each voice, sample, period, volume and position");
  // The footer comes after the option list in the help, which is what "below" in the text of
  // --frame-trace refers to.
  app.footer(kFrameTraceHelp);
}

// The key script from the file and the inline lines, in that order; nullopt with the error
// printed and the exit code set when the file cannot be read (1) or a line does not parse (2).
std::optional<std::vector<quavel::host::KeyPress>> LoadKeys(const CommandLine& c, int* code) {
  std::string script;
  if (!c.keys_file.empty()) {
    auto in =
        quavel::host::ReadInputFile(c.keys_file, quavel::host::kMaxKeyScriptBytes, "a key script");
    if (!in.error.empty()) {
      std::fprintf(stderr, "quavel-record: %s\n", in.error.c_str());
      *code = 1;
      return std::nullopt;
    }
    script.assign(in.bytes.begin(), in.bytes.end());
  }
  // Both sources become one script before parsing, so --keys and --key can be given together, and
  // with neither the parser still gets its turn.
  script += quavel::host::InlineKeyScript(c.keys_inline);
  std::string error;
  auto keys = quavel::host::ParseKeyScript(script, &error);
  if (!keys) {
    std::fprintf(stderr, "quavel-record: %s\n", error.c_str());
    *code = quavel::host::kUsageError;
  }
  // Also the way out after a parse error: keys is then empty and *code already holds the usage
  // error. On success *code is left alone.
  return keys;
}

// Why an output would write over an input, or "": the key script, or a file of the data
// folder (also one not there yet: the show would read the recording in its place).
std::string OverwritesAnInput(const CommandLine& c) {
  namespace fs = std::filesystem;
  // With an error code these filesystem calls report trouble here and do not throw, so a path that
  // cannot be resolved does not end the program at this point.
  std::error_code ec;
  const fs::path data = fs::weakly_canonical(c.data_dir, ec);
  for (const std::string* out : {&c.rec.wav, &c.rec.frame_trace, &c.rec.video}) {
    if (out->empty()) continue;
    if (!c.keys_file.empty() && quavel::host::SameFile(*out, c.keys_file))
      return *out + ": is the key script, not overwritten";
    // The weak form also resolves a path whose last part does not exist yet. With --wav quavel.031
    // inside the data folder, the parent equals data and rfind at position 0 finds the prefix, so
    // the output is refused although there is no such file.
    const fs::path p = fs::weakly_canonical(*out, ec);
    if (!ec && p.parent_path() == data && p.filename().string().rfind("quavel.", 0) == 0)
      return *out + ": a file of the data folder " + c.data_dir + ", not overwritten";
    // The test above goes by folder and name only. This one compares the output with each entry of
    // the folder, so it also covers entries with other names and outputs that reach one by another
    // path. If the folder cannot be opened, the loop has no entries.
    for (const auto& e : fs::directory_iterator(c.data_dir, ec))
      if (quavel::host::SameFile(*out, e.path()))
        return *out + ": is " + e.path().string() + " of the data folder, not overwritten";
  }
  return "";
}

// What the run leaves on the standard output: the trace, the text screen, the sound's digest.
void PrintRecords(const CommandLine& c, const quavel::host::TraceFilter& filter,
                  const quavel::host::RunResult& result, const quavel::host::Recorder& recorder) {
  if (c.trace)
    for (const auto& e : result.trace)
      if (filter.Keeps(e)) std::printf("%s\n", quavel::host::TraceText(e).c_str());
  if (c.screen)
    for (const auto& row : result.text_screen) std::printf("%s\n", row.c_str());
  if (c.rec.pcm_digest) std::printf("%s\n", recorder.pcm_digest().Line().c_str());
  // The counts go to standard error, so that standard output holds nothing but the records and can
  // be piped or compared.
  std::fprintf(stderr, "quavel-record: %llu frames",
               static_cast<unsigned long long>(recorder.frames()));
  if (recorder.pngs())
    std::fprintf(stderr, ", %llu PNG files", static_cast<unsigned long long>(recorder.pngs()));
  std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Runs the quavel show headless, driven by a key script, and records it"};
  CommandLine c;
  AddOptions(app, c);
  if (auto code = quavel::host::ParseCommandLine(app, "quavel-record", argc, argv)) return *code;
  quavel::host::TraceFilter filter;
  {
    std::string why;
    if (!filter.Parse(c.trace_filter, &why)) {
      std::fprintf(stderr, "quavel-record: --trace-filter: %s\n", why.c_str());
      return quavel::host::kUsageError;
    }
  }
  // A filter by itself asks for the trace. This has to come before c.trace is copied into
  // opt.trace, or the run would collect nothing to filter.
  if (!c.trace_filter.empty()) c.trace = true;
  quavel::host::RecordOptions& rec = c.rec;
  rec.png_at.insert(c.png_at.begin(), c.png_at.end());
  rec.progress = true;  // shown only when standard error is a terminal
  // A folder with no choice of retraces gets a PNG every 70th one. Any --png-at list turns this
  // default off, so --png-at 5 writes that retrace alone; --png-every 0 without a list counts as
  // no choice.
  if (!rec.png_dir.empty() && rec.png_every == 0 && rec.png_at.empty()) rec.png_every = 70;

  int code = 0;
  auto keys = LoadKeys(c, &code);
  if (!keys) return code;
  auto model = quavel::host::ParseCard(c.card);
  if (!model) {
    std::fprintf(stderr, "quavel-record: unknown card '%s'\n", c.card.c_str());
    return quavel::host::kUsageError;
  }
  // Has to stand before the recorder is built and the voices file opened, since opening a file for
  // writing empties it.
  if (std::string why = OverwritesAnInput(c); !why.empty()) {
    std::fprintf(stderr, "quavel-record: %s\n", why.c_str());
    return 1;
  }
  quavel::host::RunOptions opt;
  opt.machine.data_dir = c.data_dir;
  opt.machine.exe_dir = c.exe_dir;
  opt.machine.card = *model;
  opt.keys = *keys;
  opt.trace = c.trace;
  // Virtual time counts in picoseconds: 2.5 s becomes 2,500,000,000,000. The closing message
  // divides ended_at by the same 1e12.
  opt.time_limit = static_cast<quavel::platform::Time>(c.seconds * 1e12);
  // The player's voice records at each retrace, read through the running program's player.
  quavel::player::Player* player = nullptr;
  // Closes the file on every return from main; the deleter is not called while the pointer is
  // null. Being declared before the recorder, it is destroyed after it, so on_frame's reference to
  // it outlasts the recorder.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> voices(nullptr, &std::fclose);
  if (!c.voices.empty()) {
    voices.reset(std::fopen(c.voices.c_str(), "w"));
    if (!voices) {
      std::fprintf(stderr, "quavel-record: cannot write %s\n", c.voices.c_str());
      return 2;
    }
    // The show is built here so that its player can be reached from outside. q is local to this
    // lambda, so the pointer is good only while the lambda runs.
    opt.program = [&player](quavel::platform::Machine& m, const quavel::platform::EntryRegs& e) {
      quavel::show::Quavel q(m.pc(), e);
      player = &q.player;
      q.Run();
    };
    // Set before the recorder is constructed from rec. Each call writes one line, such as "retrace
    // 123 voice 1 sample 5 period 428 volume 64 offset 1024" followed by voices 2 to 4.
    rec.on_frame = [&player, &voices](const quavel::platform::Frame& f) {
      std::fprintf(voices.get(), "retrace %llu", static_cast<unsigned long long>(f.retrace));
      // Voices count from 1. Until the show has been built player is null, and the line then holds
      // the retrace number alone.
      for (int n = 1; n <= 4 && player; ++n) {
        const quavel::player::Voice v = player->voice(n);
        std::fprintf(voices.get(), " voice %d sample %u period %u volume %u offset %u", n, v.sample,
                     v.period, v.volume, v.offset);
      }
      std::fputc('\n', voices.get());
    };
  }
  quavel::host::Recorder recorder(rec);
  std::string error;
  bool attached = true;
  // The callbacks hold references to recorder, error and the two flags, so these must outlive
  // RunHeadless. The flags are looked at only after it returns.
  opt.on_start = [&](quavel::platform::Machine& m) { attached = recorder.Attach(m, &error); };
  bool written = true;
  opt.on_end = [&](quavel::platform::Machine&) { written = recorder.Finish(&error); };
  auto result = quavel::host::RunHeadless(opt);
  // Checked before anything is printed: a recorder that never attached has no records worth
  // showing.
  if (!attached) {
    std::fprintf(stderr, "quavel-record: %s\n", error.c_str());
    return 1;
  }
  // Comes before the check of written, so the trace, text screen and digest still appear when
  // finishing an output failed.
  PrintRecords(c, filter, result, recorder);
  if (!written) {
    std::fprintf(stderr, "quavel-record: %s\n", error.c_str());
    return 1;
  }
  if (result.timed_out) {
    // The run did what was asked: it recorded the time it was given.
    std::fprintf(stderr, "quavel-record: stopped after %.1f s of virtual time\n", c.seconds);
    return 0;
  }
  // What the program itself printed is shown only when it failed, as it may give the reason.
  if (result.exit_code != 0) std::fputs(result.printed.c_str(), stderr);
  std::fprintf(stderr, "quavel-record: the program ended with exit code %d after %.3f s\n",
               result.exit_code, static_cast<double>(result.ended_at) / 1e12);
  // The show's own exit code becomes this tool's, so a script sees a failed show as a failed
  // recording. Reaching the time limit has already returned 0 above.
  return result.exit_code;
}
