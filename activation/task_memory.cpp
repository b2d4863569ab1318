// Memory that one side of an interface allocates and the other frees.
#include <cstdlib>

#include "zoactivation.h"

extern "C" {

void* CoTaskMemAlloc(size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(void* memory) { std::free(memory); }

}  // extern "C"
