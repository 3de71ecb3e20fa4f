// Watches the heap blocks freed through operator delete for a byte pattern, to prove that a secret
// was wiped before the memory that held it went back to the allocator. Linking this file replaces
// the program's global operator new and delete (malloc and free underneath).
#pragma once

#include <string_view>

namespace freedMemory {

// Starts counting freed blocks that contain the pattern (at most 64 bytes, not empty).
void watch(std::string_view pattern);
// Stops watching; the number of freed blocks that contained the pattern since watch.
int stop();

}  // namespace freedMemory
