// The stand-in WebView2 runtime for tests under Wine. It answers the loader's entry point
// with an environment whose view forwards navigation, scripts and web messages to the
// browser helper (host.mjs) named by TAVRIN_WEBVIEW2_HOST, which runs the page in Chromium.
// Every event reaches the program on the thread that created the environment.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Channel.h"

#include <shlwapi.h>
#include <wincodec.h>

#include <cctype>
#include <cstring>

#include "WebView2.h"

namespace standin {
namespace {

// Private messages of the dispatcher window: kLines says that the channel has queued lines,
// kDeferred carries a heap-allocated function in its lParam.
constexpr UINT kLines = WM_APP + 50;
constexpr UINT kDeferred = WM_APP + 51;

// Strings handed out through COM getters are freed by the caller with CoTaskMemFree, so they must
// come from the COM allocator. The extra character is the terminator.
LPWSTR copy(const std::wstring& s) {
  auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((s.size() + 1) * sizeof(wchar_t)));
  if (out) memcpy(out, s.c_str(), (s.size() + 1) * sizeof(wchar_t));
  return out;
}

// Fills an interface slot that answers E_NOTIMPL. It is variadic because the commas of a method's
// parameter list would otherwise split the macro argument.
#define NI(...) \
  HRESULT STDMETHODCALLTYPE __VA_ARGS__ override { return E_NOTIMPL; }

// Reference counting and QueryInterface for one interface (and its bases).
template <class I, class Base = I>
class Com : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(I)) || IsEqualIID(riid, __uuidof(Base))) {
      *out = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member no longer exists after the delete.
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  // Virtual so that the delete in Release runs the destructor of the derived class, where View and
  // Controller give up what they hold.
  virtual ~Com() = default;

 private:
  // Starts at one: whoever calls new owns that first reference and must release it or pass it on.
  std::atomic<ULONG> refs_{1};
};


// Under Wine the page runs in a Linux browser: file addresses of the Windows side become
// file addresses of the Unix side and back (Wine's own path conversion).
using UnixName = char*(CDECL*)(LPCWSTR);
using DosName = WCHAR*(CDECL*)(const char*);

std::wstring splitRest(const std::wstring& url, std::wstring& rest) {
  size_t cut = url.find_first_of(L"?#");
  rest = cut == std::wstring::npos ? L"" : url.substr(cut);
  return cut == std::wstring::npos ? url : url.substr(0, cut);
}

bool isFile(const std::wstring& url) { return url.size() > 7 && _wcsnicmp(url.c_str(), L"file://", 7) == 0; }

// Used on addresses going to the helper. An address that is not a file, or that cannot be
// converted, is returned unchanged, as is every address when kernel32 lacks Wine's export.
std::wstring toUnix(const std::wstring& url) {
  auto fn = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!fn || !isFile(url)) return url;
  std::wstring rest, path = splitRest(url, rest);
  wchar_t dos[2048] = {};
  DWORD n = 2048;
  if (PathCreateFromUrlW(path.c_str(), dos, &n, 0) != S_OK) return url;
  char* unix = fn(dos);
  if (!unix) return url;
  std::wstring out = L"file://";
  static const char hex[] = "0123456789ABCDEF";
  for (const char* c = unix; *c; ++c) {
    // Bytes of a non-ASCII name may be negative as char, which isalnum does not accept and which
    // would index outside the hex table.
    unsigned char b = static_cast<unsigned char>(*c);
    if (isalnum(b) || strchr("/-._~", b)) out += static_cast<wchar_t>(b);
    else out += L'%', out += static_cast<wchar_t>(hex[b >> 4]), out += static_cast<wchar_t>(hex[b & 15]);
  }
  // Wine allocates the returned name on the process heap, so it is freed there, after the loop has
  // read it.
  HeapFree(GetProcessHeap(), 0, unix);
  return out + rest;
}

// The reverse of toUnix, for addresses reported by the helper, with the same fallback to the
// unchanged address.
std::wstring toWindows(const std::wstring& url) {
  auto fn = reinterpret_cast<DosName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (!fn || !isFile(url)) return url;
  std::wstring rest, path = splitRest(url, rest);
  std::string bytes;
  for (size_t i = 7; i < path.size(); ++i) {
    if (path[i] == L'%' && i + 2 < path.size()) {
      bytes += static_cast<char>(wcstol(path.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      bytes += static_cast<char>(path[i]);
    }
  }
  WCHAR* dos = fn(bytes.c_str());
  if (!dos) return url;
  wchar_t out[2048] = {};
  DWORD n = 2048;
  // Builds the Windows file address and does its own escaping, which is why the path was decoded
  // first. The query and fragment are put back untouched.
  HRESULT hr = UrlCreateFromPathW(dos, out, &n, 0);
  HeapFree(GetProcessHeap(), 0, dos);
  return hr == S_OK ? out + rest : url;
}

// The window through which deferred calls and helper lines reach the environment's thread. It must
// exist before later is called or the channel starts reading.
HWND dispatcher = nullptr;
HWND viewWindow = nullptr;  // the child window of the one view
Channel channel;

// Runs `fn` later on the environment's thread, as the runtime's callbacks come.
void later(std::function<void()> fn) {
  // The function moves to the heap and its address travels in lParam; dispatchProc takes
  // ownership. Posting rather than sending means that it runs only once the thread gets back to
  // its message loop, after the current COM call has returned.
  PostMessageW(dispatcher, kDeferred, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(fn))));
}

// The handlers of one event, keyed by registration token. Each entry holds one reference, dropped
// on removal or when the list is destroyed.
template <class H>
class Handlers {
 public:
  ~Handlers() {
    for (auto& [k, h] : list_) h->Release();
  }
  HRESULT add(H* h, EventRegistrationToken* token) {
    if (!h) return E_POINTER;
    h->AddRef();
    // Tokens count up from 1 and are not reused, so a zero-initialised token matches no handler.
    list_[++last_] = h;
    if (token) token->value = last_;
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    auto it = list_.find(token.value);
    // Removing an unknown token, or the same one twice, does nothing and still succeeds.
    if (it != list_.end()) it->second->Release(), list_.erase(it);
    return S_OK;
  }
  template <class... A>
  void raise(A... args) {
    // Iterates over a copy because a handler may add or remove registrations while it runs, which
    // would disturb a loop over the live map. A handler added during the event is first called at
    // the next one.
    auto copyOf = list_;
    for (auto& [k, h] : copyOf) h->Invoke(args...);
  }

 private:
  std::map<__int64, H*> list_;
  __int64 last_ = 0;
};

class Settings final : public Com<ICoreWebView2Settings> {
 public:
// Expands to a getter, a setter and the field behind them. The values are only stored and read
// back: no line to the helper carries them.
#define FLAG(name, start)                                                       \
  HRESULT STDMETHODCALLTYPE get_##name(BOOL* v) override { return v ? (*v = name##_, S_OK) : E_POINTER; } \
  HRESULT STDMETHODCALLTYPE put_##name(BOOL v) override { return name##_ = v, S_OK; }        \
  BOOL name##_ = start;
  FLAG(IsScriptEnabled, TRUE)
  FLAG(IsWebMessageEnabled, TRUE)
  FLAG(AreDefaultScriptDialogsEnabled, TRUE)
  FLAG(IsStatusBarEnabled, TRUE)
  FLAG(AreDevToolsEnabled, TRUE)
  FLAG(AreDefaultContextMenusEnabled, TRUE)
  FLAG(AreHostObjectsAllowed, TRUE)
  FLAG(IsZoomControlEnabled, TRUE)
  FLAG(IsBuiltInErrorPageEnabled, TRUE)
#undef FLAG
};

// Carries one navigation to the handlers and their verdict back. View::starting reads the cancel
// field once all handlers have returned, so a handler must decide before it returns.
class StartingArgs final : public Com<ICoreWebView2NavigationStartingEventArgs> {
 public:
  StartingArgs(std::wstring uri, UINT64 id, bool user) : uri_(std::move(uri)), id_(id), user_(user) {}
  // The comma form used in these getters stores the result first and then yields S_OK as the
  // return value.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return *uri = copy(uri_), S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* v) override { return *v = user_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* v) override { return *v = FALSE, S_OK; }
  NI(get_RequestHeaders(IUnknown**))
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* v) override { return *v = cancel, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL v) override { return cancel = v, S_OK; }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }
  BOOL cancel = FALSE;

 private:
  std::wstring uri_;
  UINT64 id_;
  BOOL user_;
};

class CompletedArgs final : public Com<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  CompletedArgs(bool ok, int status, UINT64 id) : ok_(ok), status_(status), id_(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* v) override { return *v = ok_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* s) override {
    return *s = static_cast<COREWEBVIEW2_WEB_ERROR_STATUS>(status_), S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return *id = id_, S_OK; }

 private:
  BOOL ok_;
  int status_;
  UINT64 id_;
};

// A web message in both of its forms: the JSON text, and the plain text when the page posted a
// string.
class MessageArgs final : public Com<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring json, bool isString, std::wstring text)
      : source_(std::move(source)), json_(std::move(json)), isString_(isString), text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* s) override { return *s = copy(source_), S_OK; }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* s) override { return *s = copy(json_), S_OK; }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* s) override {
    // A message that was not a string has no text form, so the caller gets null and an error and
    // has to read the JSON instead.
    if (!isString_) return *s = nullptr, E_INVALIDARG;
    return *s = copy(text_), S_OK;
  }

 private:
  std::wstring source_, json_;
  bool isString_;
  std::wstring text_;
};

class KeyArgs final : public Com<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  KeyArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key, INT lParam) : kind_(kind), key_(key), lParam_(lParam) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* k) override { return *k = kind_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* k) override { return *k = key_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* l) override { return *l = lParam_, S_OK; }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* s) override {
    *s = {};
    // Unpacks the lParam of a key message: the low 16 bits are the repeat count, the next 8 the
    // scan code. For example 0x001E0001 gives a count of 1 and scan code 0x1E. The remaining
    // fields of the structure stay zero.
    s->RepeatCount = static_cast<UINT32>(lParam_ & 0xFFFF);
    s->ScanCode = static_cast<UINT32>((lParam_ >> 16) & 0xFF);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* h) override { return *h = handled, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL h) override { return handled = h, S_OK; }
  // Public so that Controller::key can read the handlers' answer after raising the event.
  BOOL handled = FALSE;

 private:
  COREWEBVIEW2_KEY_EVENT_KIND kind_;
  UINT key_;
  INT lParam_;
};


// The page as the browser last drew it, so that the window shows the board.
HBITMAP frame = nullptr;
int frameWidth = 0, frameHeight = 0;

// Each character supplies six bits, and a byte is emitted as soon as eight are waiting: "TWFu"
// gives the three bytes 77, 97, 110. Characters outside the alphabet, including the "=" padding
// and line breaks, are skipped, and leftover bits at the end are dropped.
std::string unbase64(const std::wstring& text) {
  std::string out;
  int bits = 0, value = 0;
  for (wchar_t c : text) {
    int d = c >= L'A' && c <= L'Z' ? c - L'A' : c >= L'a' && c <= L'z' ? c - L'a' + 26 : c >= L'0' && c <= L'9' ? c - L'0' + 52
            : c == L'+' ? 62 : c == L'/' ? 63 : -1;
    if (d < 0) continue;
    value = (value << 6) | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

// Decodes the picture through WIC into a 32-bit bitmap and makes it the current frame. The
// condition is a chain in which each step needs the one before, so the first failure skips the
// rest and leaves the previous frame on screen.
void takeFrame(const std::wstring& base64, HWND view) {
  std::string png = unbase64(base64);
  IWICImagingFactory* factory = nullptr;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* source = nullptr;
  IWICFormatConverter* converter = nullptr;
  UINT w = 0, h = 0;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) &&
      SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(png.data()), static_cast<DWORD>(png.size()))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &source)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
      SUCCEEDED(converter->Initialize(source, GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                      WICBitmapPaletteTypeCustom)) &&
      SUCCEEDED(converter->GetSize(&w, &h)) && w && h) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = static_cast<LONG>(w);
    // A negative height makes the bitmap top-down, matching the row order in which WIC copies
    // pixels; a positive one would show the page upside down.
    bi.bmiHeader.biHeight = -static_cast<LONG>(h);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Four bytes per pixel, so 32-bit rows need no padding: at 800 by 600 the stride is 3200 and
    // the buffer 1920000 bytes.
    if (bitmap && SUCCEEDED(converter->CopyPixels(nullptr, w * 4, w * h * 4, static_cast<BYTE*>(bits)))) {
      // The old bitmap is deleted only now that its replacement is complete.
      if (frame) DeleteObject(frame);
      frame = bitmap;
      frameWidth = static_cast<int>(w), frameHeight = static_cast<int>(h);
      // No background erase is asked for, which avoids a flash between frames.
      InvalidateRect(view, nullptr, FALSE);
    } else if (bitmap) {
      DeleteObject(bitmap);
    }
  }
  // Releases in reverse order of creation, on success and failure alike; what was never created is
  // still null and is skipped.
  for (IUnknown* u : std::initializer_list<IUnknown*>{converter, source, decoder, stream, factory})
    if (u) u->Release();
}

class View;
// Not counted as a reference: the Controller holds the one that keeps the view alive.
View* current = nullptr;  // the one view of this process

// The page as the program sees it. Calls become lines to the helper, and take turns the helper's
// lines into state changes and events. Once closed, it ignores incoming lines and drops
// navigations still waiting to start.
class View final : public Com<ICoreWebView2> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** s) override {
    settings_->AddRef();
    return *s = settings_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override { return *uri = copy(source_), S_OK; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (!uri) return E_INVALIDARG;
    std::wstring target = uri;
    UINT64 id = ++navigations_;
    // Keeps the view alive until the deferred function has run, which releases it again.
    AddRef();
    later([this, target, id] {
      // Closing is checked here and not in Navigate because the view can be closed between the
      // call and this moment. If a handler cancels, the helper never hears of the navigation.
      if (!closed_ && starting(target, id, false)) channel.send({L"navigate", std::to_wstring(id), toUnix(target)});
      Release();
    });
    return S_OK;
  }
  NI(NavigateToString(LPCWSTR))
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return starting_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken t) override { return starting_.remove(t); }
  NI(add_ContentLoading(IUnknown*, EventRegistrationToken*))
  NI(remove_ContentLoading(EventRegistrationToken))
  NI(add_SourceChanged(IUnknown*, EventRegistrationToken*))
  NI(remove_SourceChanged(EventRegistrationToken))
  NI(add_HistoryChanged(IUnknown*, EventRegistrationToken*))
  NI(remove_HistoryChanged(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                                    EventRegistrationToken* t) override {
    return completed_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken t) override {
    return completed_.remove(t);
  }
  NI(add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler*, EventRegistrationToken*))
  NI(remove_FrameNavigationStarting(EventRegistrationToken))
  NI(add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler*, EventRegistrationToken*))
  NI(remove_FrameNavigationCompleted(EventRegistrationToken))
  NI(add_ScriptDialogOpening(IUnknown*, EventRegistrationToken*))
  NI(remove_ScriptDialogOpening(EventRegistrationToken))
  NI(add_PermissionRequested(IUnknown*, EventRegistrationToken*))
  NI(remove_PermissionRequested(EventRegistrationToken))
  NI(add_ProcessFailed(IUnknown*, EventRegistrationToken*))
  NI(remove_ProcessFailed(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR js, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* h) override {
    if (!js) return E_INVALIDARG;
    // The counter is shared with ExecuteScript, so an id is used once across both kinds of script.
    std::wstring id = std::to_wstring(++scripts_);
    channel.send({L"script", id, js});
    if (h) {
      h->AddRef();
      // Success is reported without waiting for an answer from the helper, but still deferred, so
      // the handler does not run inside the program's own call.
      later([h, id] {
        h->Invoke(S_OK, id.c_str());
        h->Release();
      });
    }
    return S_OK;
  }
  NI(RemoveScriptToExecuteOnDocumentCreated(LPCWSTR))
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR js, ICoreWebView2ExecuteScriptCompletedHandler* h) override {
    if (!js) return E_INVALIDARG;
    UINT64 id = ++scripts_;
    // The map holds the reference until "execdone" arrives with this id or the view is destroyed.
    // Without a handler nothing is stored, and take ignores the answer.
    if (h) h->AddRef(), pendingScripts_[id] = h;
    channel.send({L"exec", std::to_wstring(id), js});
    return S_OK;
  }
  NI(CapturePreview(int, IStream*, IUnknown*))
  NI(Reload())
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    if (!json) return E_INVALIDARG;
    channel.send({L"postjson", json});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override {
    if (!text) return E_INVALIDARG;
    channel.send({L"post", text});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                                   EventRegistrationToken* t) override {
    return messages_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken t) override { return messages_.remove(t); }
  NI(CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*))
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* v) override { return *v = 0, S_OK; }
  // No history is tracked, so both directions report false, in line with GoBack and GoForward
  // being unimplemented.
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* v) override { return *v = FALSE, S_OK; }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* v) override { return *v = FALSE, S_OK; }
  NI(GoBack())
  NI(GoForward())
  NI(GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**))
  NI(Stop())
  NI(add_NewWindowRequested(IUnknown*, EventRegistrationToken*))
  NI(remove_NewWindowRequested(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* h,
                                                     EventRegistrationToken* t) override {
    return titles_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken t) override { return titles_.remove(t); }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* t) override { return *t = copy(title_), S_OK; }
  NI(AddHostObjectToScript(LPCWSTR, VARIANT*))
  NI(RemoveHostObjectFromScript(LPCWSTR))
  NI(OpenDevToolsWindow())
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
      ICoreWebView2ContainsFullScreenElementChangedEventHandler* h, EventRegistrationToken* t) override {
    return fullScreens_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken t) override {
    return fullScreens_.remove(t);
  }
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* v) override { return *v = fullScreen_, S_OK; }
  NI(add_WebResourceRequested(IUnknown*, EventRegistrationToken*))
  NI(remove_WebResourceRequested(EventRegistrationToken))
  NI(AddWebResourceRequestedFilter(LPCWSTR, int))
  NI(RemoveWebResourceRequestedFilter(LPCWSTR, int))
  NI(add_WindowCloseRequested(IUnknown*, EventRegistrationToken*))
  NI(remove_WindowCloseRequested(EventRegistrationToken))

  ~View() override {
    settings_->Release();
    // Scripts that were never answered have their handlers released without being called.
    for (auto& [k, h] : pendingScripts_) h->Release();
  }

  // NavigationStarting; false when a handler cancelled (then completed with "canceled").
  bool starting(const std::wstring& uri, UINT64 id, bool user) {
    auto* args = new StartingArgs(uri, id, user);
    starting_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationStartingEventArgs*>(args));
    // Handlers run synchronously inside raise, so the verdict is final here. It must be read
    // before the release, which may delete the arguments.
    bool go = !args->cancel;
    args->Release();
    if (!go) finished(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, id);
    return go;
  }
  void finished(bool ok, int status, UINT64 id) {
    auto* args = new CompletedArgs(ok, status, id);
    completed_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationCompletedEventArgs*>(args));
    args->Release();
  }

  // One line from the browser helper.
  void take(const Fields& f) {
    if (closed_ || f.empty()) return;
    const std::wstring& verb = f[0];
    // A missing field reads as empty, so a short line yields empty text, zero or false instead of
    // an access past the end.
    auto at = [&](size_t i) { return i < f.size() ? f[i] : std::wstring(); };
    if (verb == L"navstart") {
      // Navigations begun by the page get ids offset by a million, apart from the small ones
      // handed out by Navigate: with the counter going from 2 to 3, the id is 1000003.
      UINT64 id = 1000000 + ++navigations_;
      bool go = starting(toWindows(at(2)), id, true);
      // The helper's own identifier is echoed with the verdict: "0" lets the navigation go on, "1"
      // cancels it.
      channel.send({L"decide", at(1), go ? L"0" : L"1"});
    } else if (verb == L"navdone") {
      // Set before the event so that a handler asking for get_Source sees the new address. A
      // failed navigation keeps the old one.
      if (at(2) == L"1") source_ = toWindows(at(4));
      finished(at(2) == L"1", _wtoi(at(3).c_str()), static_cast<UINT64>(_wtoi64(at(1).c_str())));
    } else if (verb == L"message") {
      auto* args = new MessageArgs(toWindows(at(1)), at(2), at(3) == L"1", at(4));
      messages_.raise(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args));
      args->Release();
    } else if (verb == L"title") {
      // Stored before raising, because the event carries no arguments and handlers must fetch the
      // title from the view.
      title_ = at(1);
      titles_.raise(static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
    } else if (verb == L"fullscreen") {
      fullScreen_ = at(1) == L"1";
      fullScreens_.raise(static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
    } else if (verb == L"frame") {
      takeFrame(at(1), viewWindow);
    } else if (verb == L"execdone") {
      auto it = pendingScripts_.find(static_cast<UINT64>(_wtoi64(at(1).c_str())));
      if (it == pendingScripts_.end()) return;
      ICoreWebView2ExecuteScriptCompletedHandler* h = it->second;
      // Taken out of the map before the call, since the handler may run another script and so
      // change the map. The reference moves to the local and is released after the call.
      pendingScripts_.erase(it);
      h->Invoke(at(2) == L"1" ? S_OK : E_FAIL, at(3).c_str());
      h->Release();
    }
  }
  void close() {
    // Makes a second close harmless to the helper, which is told just once.
    if (closed_) return;
    closed_ = true;
    channel.send({L"close"});
  }

 private:
  // The view owns this first reference; get_Settings adds another for each caller.
  Settings* settings_ = new Settings;
  std::wstring source_ = L"about:blank", title_;
  BOOL fullScreen_ = FALSE;
  bool closed_ = false;
  UINT64 navigations_ = 0, scripts_ = 0;
  std::map<UINT64, ICoreWebView2ExecuteScriptCompletedHandler*> pendingScripts_;
  Handlers<ICoreWebView2NavigationStartingEventHandler> starting_;
  Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_;
  Handlers<ICoreWebView2WebMessageReceivedEventHandler> messages_;
  Handlers<ICoreWebView2DocumentTitleChangedEventHandler> titles_;
  Handlers<ICoreWebView2ContainsFullScreenElementChangedEventHandler> fullScreens_;
};

class Controller;
// Lets viewProc find the controller for keys and background colour. Holds no reference; Close
// clears it.
Controller* currentController = nullptr;

// Joins the program's child window to the view: geometry, visibility, colour and keys are handled
// here and, where the page is affected, passed on to the helper. It takes over the first reference
// of the view it is given.
class Controller final : public Com<ICoreWebView2Controller2, ICoreWebView2Controller> {
 public:
  Controller(HWND parent, HWND child, View* view) : parent_(parent), child_(child), view_(view) {}
  ~Controller() override {
    if (view_) view_->Release();
  }
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* v) override { return *v = IsWindowVisible(child_), S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override { return ShowWindow(child_, v ? SW_SHOW : SW_HIDE), S_OK; }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* r) override { return *r = bounds_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    bounds_ = r;
    MoveWindow(child_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    // Only the size is sent, as the position matters just to the window: a rectangle from (10, 20)
    // to (810, 620) sends 800 and 600.
    channel.send({L"bounds", std::to_wstring(r.right - r.left), std::to_wstring(r.bottom - r.top)});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* z) override { return *z = 1.0, S_OK; }
  NI(put_ZoomFactor(double))
  NI(add_ZoomFactorChanged(IUnknown*, EventRegistrationToken*))
  NI(remove_ZoomFactorChanged(EventRegistrationToken))
  NI(SetBoundsAndZoomFactor(RECT, double))
  NI(MoveFocus(int))
  NI(add_MoveFocusRequested(IUnknown*, EventRegistrationToken*))
  NI(remove_MoveFocusRequested(EventRegistrationToken))
  NI(add_GotFocus(IUnknown*, EventRegistrationToken*))
  NI(remove_GotFocus(EventRegistrationToken))
  NI(add_LostFocus(IUnknown*, EventRegistrationToken*))
  NI(remove_LostFocus(EventRegistrationToken))
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* h,
                                                      EventRegistrationToken* t) override {
    return keys_.add(h, t);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken t) override { return keys_.remove(t); }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* w) override { return *w = parent_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND w) override {
    parent_ = w;
    SetParent(child_, w);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Close() override {
    if (view_) view_->close();
    // Each step checks its own state, so Close can be called again. Destroying the window belongs
    // here; the destructor only releases the view.
    if (child_) DestroyWindow(child_);
    child_ = nullptr;
    if (currentController == this) currentController = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** v) override {
    if (!view_) return E_FAIL;
    view_->AddRef();
    return *v = view_, S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultBackgroundColor(COREWEBVIEW2_COLOR* c) override { return *c = back_, S_OK; }
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR c) override {
    back_ = c;
    // The helper gets all four channels, while the window itself paints with red, green and blue
    // only.
    channel.send({L"background", std::to_wstring(c.A), std::to_wstring(c.R), std::to_wstring(c.G), std::to_wstring(c.B)});
    // Asks for an erase too, since the new colour is applied in WM_ERASEBKGND.
    InvalidateRect(child_, nullptr, TRUE);
    return S_OK;
  }

  // A key that reached the view's window: the program may handle it first.
  bool key(UINT message, WPARAM vk, LPARAM lParam) {
    // The last branch can only be WM_SYSKEYUP, because viewProc passes on just these four
    // messages.
    COREWEBVIEW2_KEY_EVENT_KIND kind = message == WM_KEYDOWN    ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
                                       : message == WM_KEYUP    ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP
                                       : message == WM_SYSKEYDOWN ? COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN
                                                                : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
    auto* args = new KeyArgs(kind, static_cast<UINT>(vk), static_cast<INT>(lParam));
    keys_.raise(static_cast<ICoreWebView2Controller*>(this), static_cast<ICoreWebView2AcceleratorKeyPressedEventArgs*>(args));
    bool handled = args->handled;
    args->Release();
    // Sent whether or not the program handled the key, with that answer as the last field, so the
    // helper can tell the two cases apart.
    channel.send({L"key", std::to_wstring(kind), std::to_wstring(vk), handled ? L"1" : L"0"});
    return handled;
  }
  COREWEBVIEW2_COLOR back() const { return back_; }

 private:
  HWND parent_, child_;
  View* view_;
  RECT bounds_{};
  COREWEBVIEW2_COLOR back_{255, 255, 255, 255};
  Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> keys_;
};

LRESULT CALLBACK viewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      // A handled key stops here; otherwise DefWindowProcW still sees it, which for system keys
      // means the usual Alt shortcuts.
      if (currentController && currentController->key(message, wParam, lParam)) return 0;
      break;
    case WM_LBUTTONDOWN:
      // A click does not focus a child window by itself, and without focus it would get no key
      // messages.
      SetFocus(w);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also marks the area as painted; if it were skipped, Windows would keep sending
      // WM_PAINT. It is called even when there is no frame yet.
      HDC dc = BeginPaint(w, &ps);
      if (frame) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, frame);
        // Copied pixel for pixel from the top left corner, without scaling.
        BitBlt(dc, 0, 0, frameWidth, frameHeight, mem, 0, 0, SRCCOPY);
        // The frame must be deselected before the context goes, because takeFrame later deletes
        // the bitmap and a selected one cannot be deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      // White stands in while no controller is registered, as after Close.
      COREWEBVIEW2_COLOR c = currentController ? currentController->back() : COREWEBVIEW2_COLOR{255, 255, 255, 255};
      RECT r;
      GetClientRect(w, &r);
      HBRUSH brush = CreateSolidBrush(RGB(c.R, c.G, c.B));
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
      DeleteObject(brush);
      return 1;
    }
    default:
      break;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

LRESULT CALLBACK dispatchProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDeferred) {
    // Takes ownership of the function allocated by later, so it is freed even if the call throws.
    std::unique_ptr<std::function<void()>> fn(reinterpret_cast<std::function<void()>*>(lParam));
    (*fn)();
    return 0;
  }
  if (message == kLines) {
    Fields f;
    // Empties the whole queue at one message, so later kLines messages may find nothing to do.
    // Lines that arrive while there is no view are popped and dropped.
    while (channel.pop(f))
      if (current) current->take(f);
    return 0;
  }
  return DefWindowProcW(w, message, wParam, lParam);
}

class Environment final : public Com<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    if (!handler) return E_POINTER;
    // Errors in the arguments are returned at once, and the handler is not called for them.
    if (!IsWindow(parent)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
    // The window starts with no size and shows nothing until the program calls put_Bounds. The
    // module handle must be the one used in registerClasses for the class to be found.
    HWND child = CreateWindowExW(0, L"TavrinStandInView", L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                 parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    auto* view = new View;
    // These globals follow the newest view: another call to this method redirects lines, frames
    // and keys to it.
    current = view;
    viewWindow = child;
    auto* controller = new Controller(parent, child, view);
    currentController = controller;
    channel.send({L"open"});
    handler->AddRef();
    later([handler, controller] {
      handler->Invoke(S_OK, static_cast<ICoreWebView2Controller*>(controller));
      handler->Release();
      // Drops the creator's reference. A handler that wants to keep the controller has to add its
      // own during Invoke, or the controller and its view are destroyed here.
      controller->Release();
    });
    return S_OK;
  }
  NI(CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR, IUnknown**))
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* v) override { return *v = copy(L"0.0.0.0 stand-in"), S_OK; }
  NI(add_NewBrowserVersionAvailable(IUnknown*, EventRegistrationToken*))
  NI(remove_NewBrowserVersionAvailable(EventRegistrationToken))
};

// Runs at each call of the entry point. Registering an existing class fails without changing it,
// so the results are not checked.
void registerClasses() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = dispatchProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TavrinStandInDispatch";
  RegisterClassExW(&wc);
  // The same structure is reused for the second class; only the procedure, name and cursor differ.
  wc.lpfnWndProc = viewProc;
  wc.lpszClassName = L"TavrinStandInView";
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  RegisterClassExW(&wc);
}

}  // namespace
}  // namespace standin

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int, PCWSTR, IUnknown*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  using namespace standin;
  if (!handler) return E_POINTER;
  registerClasses();
  // A message-only window, made once and tied to the calling thread. That thread must run a
  // message loop, or neither callbacks nor helper lines are delivered.
  if (!dispatcher)
    dispatcher = CreateWindowExW(0, L"TavrinStandInDispatch", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  wchar_t address[256] = {};
  DWORD n = GetEnvironmentVariableW(L"TAVRIN_WEBVIEW2_HOST", address, 256);
  bool ready = n > 0 && n < 256 && channel.open(address);
  if (ready) channel.startReading(dispatcher, kLines);
  handler->AddRef();
  later([handler, ready] {
    // A missing or unreachable helper is reported through the handler as E_FAIL with a null
    // environment, while the entry point itself returns S_OK. On success the handler must add a
    // reference to keep the environment past this call.
    auto* env = ready ? new Environment : nullptr;
    handler->Invoke(ready ? S_OK : E_FAIL, env);
    if (env) env->Release();
    handler->Release();
  });
  return S_OK;
}
