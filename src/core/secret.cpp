#include "secret.h"

namespace secret {

void wipe(std::string& s) {
  // Growing to the capacity keeps the buffer and makes all of it addressable.
  s.resize(s.capacity());
  volatile char* p = s.data();
  for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

}  // namespace secret
