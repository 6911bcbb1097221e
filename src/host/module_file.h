#pragma once
// The module file's reading and check live with the front ends' common part, where the page's
// module mode finds them too (host_core/module_file.h).
#include "host_core/module_file.h"
