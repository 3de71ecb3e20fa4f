#include "secret.h"

namespace secret {

void wipe(void* data, std::size_t n) {
  volatile unsigned char* p = static_cast<unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) p[i] = 0;
}

void wipe(std::string& s) {
  // Growing to the capacity keeps the buffer and makes all of it addressable.
  s.resize(s.capacity());
  wipe(s.data(), s.size());
  s.clear();
}

}  // namespace secret
