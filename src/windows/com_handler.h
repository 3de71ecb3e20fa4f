// A COM object of ours for one handler interface of the browser: Invoke forwards to a function.
#pragma once

#include <windows.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "com_ptr.h"

namespace win {

template <typename I, typename... Args>
class comHandler final : public I {
 public:
  comHandler(const IID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  LONG refs_ = 1;
  IID iid_;
  std::function<HRESULT(Args...)> fn_;
};

// The handler of interface I (whose IID is iid) that runs fn.
template <typename I, typename... Args>
comPtr<I> makeHandler(const IID& iid, std::type_identity_t<std::function<HRESULT(Args...)>> fn) {
  return comPtr<I>(new comHandler<I, Args...>(iid, std::move(fn)));
}

}  // namespace win
