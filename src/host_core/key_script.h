#pragma once
// Key scripts for headless runs: one key press a line. They stand on the platform alone
// (library quavel_key_script), so the show's tests use them too.
//
//   # comment
//   2.5s Enter              press Enter 2.5 seconds of virtual time after power-on
//   +500ms Down             half a second after the previous timed line
//   r300 F1                 at the start of vertical retrace 300
//   r900 Right hold 2s repeat   held for 2 s with typematic repeat
//
// Keys are named as platform::KeyByName takes them; a hold is 100 ms unless given.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/types.h"

namespace quavel::host {

// The longest key script the front ends take (a file, a command line or the page's address):
// a megabyte is some tens of thousands of lines, more than any show has time for.
inline constexpr size_t kMaxKeyScriptBytes = 1 << 20;

struct KeyPress {
  platform::KeyCode key;
  bool at_retrace = false;
  uint64_t retrace = 0;   // when at_retrace
  platform::Time at = 0;  // otherwise
  platform::Time hold = platform::kPicosPerSecond / 10;
  bool repeat = false;
};

// The presses of a script, or nothing with a message naming the line that is wrong.
std::optional<std::vector<KeyPress>> ParseKeyScript(std::string_view text, std::string* error);
// A script written on one line, as a command line or a page address gives it, as the lines
// of a script: ';' between lines ("1s Enter;6s 5").
std::string InlineKeyScript(std::string_view text);
// A duration such as "2s", "250ms", "1.5s"; nothing when it is not one.
std::optional<platform::Time> ParseDuration(std::string_view text);
// Plays the key presses into the machine's keyboard controller.
void QueueKeys(platform::Machine& m, const std::vector<KeyPress>& keys);

}  // namespace quavel::host
