// The key-script parser of the headless front ends over any text.
#include <string>
#include <string_view>

#include "host_core/key_script.h"
#include "rig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto keys = quavel::host::ParseKeyScript(text, &error);
  quavel::fuzz::Require(keys.has_value() || !error.empty(), "a refused script without a reason");
  quavel::host::ParseDuration(text);
  return 0;
}
