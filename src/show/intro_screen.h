#pragma once
// The intro screen: one picture with a flowing band of colours while the first module plays,
// waiting for the 5 key of the main row; every other digit of that row runs the fake exit,
// a joke return to a DOS prompt made of the program's own directory, at which the program's
// name types itself one letter per key before the show comes back.
#include <cstdint>
#include <string>

#include "show/scene_context.h"
#include "sys/program.h"

namespace quavel::show {

class IntroScreen {
 public:
  static constexpr uint16_t kPromptBytes = 100;  // paths of up to 99 characters
  static constexpr uint16_t kNameLetters = 8;    // a DOS base name
  static constexpr uint16_t kNameBytes = kNameLetters * 2 + 1;

  explicit IntroScreen(SceneContext& q);

  // Fills FakePrompt and TypedName from the program's zero-terminated path.
  void BuildFakePrompt(uint16_t path);
  // Runs until the 5 key; leaves the module playing and the caption font loaded.
  void Run();
  void FakeExit();

  uint16_t fake_prompt() const { return prompt_; }
  uint16_t typed_name() const { return name_; }
  // The printable texts, for tests: the prompt up to its '$', the letters in order.
  std::string PromptText();
  std::string NameText();

 private:
  SceneContext& q_;  // the scene context (show/scene_context.h)
  uint16_t prompt_, name_;
  uint16_t picture_file_, module_file_, font_file_;
};

}  // namespace quavel::show
