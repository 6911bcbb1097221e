#include "platform/video.h"

#include "platform/machine.h"

namespace quavel::platform {

Vga::Vga(Machine&) {}

}  // namespace quavel::platform
