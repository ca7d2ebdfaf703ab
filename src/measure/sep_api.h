#pragma once

// SEP's header has neither an include guard nor C++ linkage of its own.
extern "C" {
#include <sep.h>
}
