// WebView2 handlers as COM objects around a function; they run on the UI thread.
#pragma once
#include <atomic>
#include <functional>
#include <utility>

#include "WebView2.h"

namespace desktop {

template <class I, class... Args>
class Callback final : public I {
 public:
  explicit Callback(std::function<HRESULT(Args...)> fn) : fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(I))) {
      *out = static_cast<I*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  ~Callback() = default;
  std::atomic<ULONG> refs_{1};
  std::function<HRESULT(Args...)> fn_;
};

// Registers a handler through `add` and drops our own reference.
template <class I, class... Args, class Add, class Fn>
HRESULT withCallback(Add add, Fn fn) {
  I* handler = new Callback<I, Args...>(std::function<HRESULT(Args...)>(std::move(fn)));
  HRESULT hr = add(handler);
  handler->Release();
  return hr;
}

}  // namespace desktop
