#include "platform/parallel_port.h"

#include "platform/machine.h"

namespace quavel::platform {

ParallelPorts::ParallelPorts(Machine&) {}

}  // namespace quavel::platform
