// Owning wrappers for system handles and system-allocated memory, so feature code never frees them
// itself.
#pragma once

#include <windows.h>
// after windows.h, which they need
#include <objbase.h>
#include <winhttp.h>

#include <cstdint>
#include <cwchar>
#include <type_traits>
#include <utility>

#include "secret.h"

// Owns one T, freed with Close. Empty lists the values that mean "no handle" as integers, since
// values such as INVALID_HANDLE_VALUE cannot be template arguments; whichever of them is held,
// get() gives the first.
template <typename T, auto Close, std::intptr_t... Empty>
class uniqueHandle {
  static_assert(sizeof...(Empty) > 0, "at least one value must mean no handle");

 public:
  uniqueHandle() = default;
  // Takes over a handle the caller owns.
  explicit uniqueHandle(T h) : h_(isEmpty(h) ? none() : h) {}
  uniqueHandle(uniqueHandle&& o) noexcept : h_(o.release()) {}
  uniqueHandle& operator=(uniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  uniqueHandle(const uniqueHandle&) = delete;
  uniqueHandle& operator=(const uniqueHandle&) = delete;
  ~uniqueHandle() { reset(); }

  T get() const { return isEmpty(h_) ? none() : h_; }
  explicit operator bool() const { return !isEmpty(h_); }

  // For out-parameters: frees what is held and hands out the slot.
  T* put() {
    reset();
    return &h_;
  }
  // Frees what is held and takes over `h`.
  void reset(T h = none()) {
    T old = std::exchange(h_, isEmpty(h) ? none() : h);
    if (!isEmpty(old)) Close(old);
  }
  // Gives up ownership without freeing.
  [[nodiscard]] T release() { return std::exchange(h_, none()); }

 private:
  static T value(std::intptr_t v) {
    if constexpr (std::is_pointer_v<T>)
      return reinterpret_cast<T>(v);
    else
      return static_cast<T>(v);
  }
  static T none() {
    constexpr std::intptr_t values[] = {Empty...};
    return value(values[0]);
  }
  static bool isEmpty(T h) { return ((h == value(Empty)) || ...); }

  T h_ = none();
};

// Kernel objects: files, processes, threads, events. Functions differ in which value they return
// on failure (null or INVALID_HANDLE_VALUE, which is -1); both count as no handle and are held as
// null.
using kernelHandle = uniqueHandle<HANDLE, CloseHandle, 0, -1>;
using regKey = uniqueHandle<HKEY, RegCloseKey, 0>;
using httpHandle = uniqueHandle<HINTERNET, WinHttpCloseHandle, 0>;
// Memory the system allocated with LocalAlloc for the caller (FormatMessage, CommandLineToArgvW).
template <typename P>
using localPtr = uniqueHandle<P, LocalFree, 0>;
// A string a COM method allocated with CoTaskMemAlloc.
using coTaskString = uniqueHandle<wchar_t*, CoTaskMemFree, 0>;

// The string, or an empty one when there is none.
inline const wchar_t* orEmpty(const coTaskString& s) {
  return s ? s.get() : L"";
}

// Zeroes the string before it is freed, for strings that may hold a secret.
inline void wipe(coTaskString& s) {
  if (s) secret::wipe(s.get(), std::wcslen(s.get()) * sizeof(wchar_t));
}
