#pragma once
// quavel-play over several files in turn, as module players take a playlist: in the order
// given or shuffled, a file the player refuses named with its reason and skipped, one output
// file per input (the output named by a pattern), and on a terminal the live view, which
// keeps the screen from one song to the next.
#include <string>
#include <vector>

#include "host/play_module.h"

namespace quavel::host {

struct PlayListCommand {
  std::vector<std::string> files;
  PlayCommand play;  // the options of every file; wav and frames are patterns (OutputName)
  bool shuffle = false;
  bool pattern = false;  // the live view shows the pattern's rows
};

// An output's name for an input: %n is the input's file name without its extension, %% a
// single %; everything else is kept.
std::string OutputName(const std::string& pattern, const std::string& input);
// Why these outputs cannot take these inputs ("" when they can): with several inputs each
// output needs %n in its name, no two inputs may give one output the same name (the second
// would overwrite the first: quavel.013 and quavel.014 share the stem "quavel"), and standard
// output ("-") holds only one WAV.
std::string WhyNotOutputs(const PlayOptions& o, const std::vector<std::string>& inputs);

// The process's exit code: 0 when every file played, 1 when one or more were refused (the
// others still play), 2 for bad options.
int RunPlayList(const PlayListCommand& c);

}  // namespace quavel::host
