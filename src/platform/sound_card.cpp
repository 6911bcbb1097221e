#include "platform/sound_card.h"

#include "platform/machine.h"

namespace quavel::platform {

Dma8237::Dma8237(Machine&) {}
SoundCard::SoundCard(Machine&) {}

}  // namespace quavel::platform
