// The WebView2 view: environment, controller, settings, the start-up script and handlers.
#include "App.h"

#include <shellapi.h>

#include "BoardAddress.h"
#include "Callback.h"

namespace desktop {
namespace {

using EnvDone = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using ControllerDone = ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;

// Takes over a string that WebView2 allocated: copies it, then frees it with CoTaskMemFree, as COM
// out-strings require. Null gives an empty string, so callers need not check whether the getter
// filled it.
std::wstring taken(LPWSTR s) {
  std::wstring out = s ? s : L"";
  CoTaskMemFree(s);
  return out;
}

void openOutside(const std::wstring& target) {
  ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Runs before the first Navigate, so that page's events are seen too. One token is reused and
// overwritten by every registration, because no handler is removed by its token later.
void addHandlers(ICoreWebView2* view, ICoreWebView2Controller* controller) {
  EventRegistrationToken token;
  withCallback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
      [&](auto* h) { return view->add_NavigationStarting(h, &token); },
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        args->get_Uri(&uri);
        std::wstring target = taken(uri);
        // navigate() stores app().board before it moves the view, so the board's own pages pass
        // here. Other targets are cancelled; an https link then opens in the user's browser, while
        // a file: or javascript: address goes nowhere.
        if (isBoardAddress(target, app().board)) return S_OK;
        args->put_Cancel(TRUE);
        if (opensOutside(target)) openOutside(target);
        return S_OK;
      });
  withCallback<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
      [&](auto* h) { return view->add_NavigationCompleted(h, &token); },
      [](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        BOOL ok = FALSE;
        args->get_IsSuccess(&ok);
        if (ok) {
          setTitle();
          return S_OK;
        }
        COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
        args->get_WebErrorStatus(&status);
        // A navigation cancelled in the handler above also ends here as unsuccessful. Without this
        // check a click on an outside link would count as a dead EuroScope link.
        if (status == COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED) return S_OK;
        // Falls back only from an http board, and only when there is a local one. navigate() then
        // makes the local address the board, so once that is a file address a further failure does
        // not repeat the message.
        if (isHttp(app().board) && !app().localBoard.empty()) {
          MessageBoxW(app().window,
                      L"The EuroScope link is not answering. Opening the board without EuroScope.\n\n"
                      L"Type .tavrin in EuroScope to link it again.",
                      kCaption, MB_OK | MB_ICONINFORMATION);
          navigate(app().localBoard);
        }
        return S_OK;
      });
  withCallback<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
      [&](auto* h) { return view->add_WebMessageReceived(h, &token); },
      [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR source = nullptr, text = nullptr;
        // The source is taken before the text is tried, so its memory is freed on the early return
        // as well.
        args->get_Source(&source);
        std::wstring from = taken(source);
        if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;  // not a string
        onBoardMessage(from, taken(text));
        return S_OK;
      });
  withCallback<ICoreWebView2DocumentTitleChangedEventHandler, ICoreWebView2*, IUnknown*>(
      [&](auto* h) { return view->add_DocumentTitleChanged(h, &token); },
      [](ICoreWebView2*, IUnknown*) {
        setTitle();
        return S_OK;
      });
  withCallback<ICoreWebView2ContainsFullScreenElementChangedEventHandler, ICoreWebView2*, IUnknown*>(
      [&](auto* h) { return view->add_ContainsFullScreenElementChanged(h, &token); },
      [](ICoreWebView2* sender, IUnknown*) {
        BOOL full = FALSE;
        sender->get_ContainsFullScreenElement(&full);
        // The window follows the page: an element going full screen takes the window along, and
        // leaving it brings the frame back. A repeated state is ignored by setFullScreen.
        setFullScreen(full != FALSE);
        return S_OK;
      });
  withCallback<ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Controller*,
               ICoreWebView2AcceleratorKeyPressedEventArgs*>(
      [&](auto* h) { return controller->add_AcceleratorKeyPressed(h, &token); },
      [](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
        // Starting from key-up means that an unread kind cannot toggle anything. F11 is swallowed
        // for every kind of event, but only a plain key-down toggles; Alt+F11 arrives as a system
        // key and does not.
        COREWEBVIEW2_KEY_EVENT_KIND kind = COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP;
        UINT key = 0;
        args->get_KeyEventKind(&kind);
        args->get_VirtualKey(&key);
        if (key != VK_F11) return S_OK;  // the view's own keys stay (Ctrl+R reloads the board)
        args->put_Handled(TRUE);
        if (kind == COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN) setFullScreen(!app().fullScreen);
        return S_OK;
      });
}

// Last step of the start-up chain, called from the message loop after environmentReady. It stores
// the view and finishes its settings, script, handlers and bounds before the first Navigate.
HRESULT controllerReady(HRESULT hr, ICoreWebView2Controller* controller) {
  if (FAILED(hr) || !controller) return S_OK;
  ICoreWebView2* view = nullptr;
  if (FAILED(controller->get_CoreWebView2(&view)) || !view) return S_OK;
  if (app().view) app().view->Release();
  if (app().controller) app().controller->Release();
  // The callback only lends the controller, so keeping it takes a reference. The view from
  // get_CoreWebView2 already carries one. WM_DESTROY releases both.
  controller->AddRef();
  app().controller = controller;
  app().view = view;
  // Controller2 is an optional interface, so the colour is simply skipped where it is absent. It
  // matches the window's own brush, and 255 makes it opaque.
  ICoreWebView2Controller2* c2 = nullptr;
  if (SUCCEEDED(controller->QueryInterface(IID_PPV_ARGS(&c2))) && c2) {
    c2->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, kBackRed, kBackGreen, kBackBlue});
    c2->Release();
  }
  ICoreWebView2Settings* settings = nullptr;
  if (SUCCEEDED(view->get_Settings(&settings)) && settings) {
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultScriptDialogsEnabled(TRUE);
    settings->Release();
  }
  // Such a script runs only in documents created after it is registered, hence its place ahead of
  // Navigate.
  view->AddScriptToExecuteOnDocumentCreated(folderScript(app().programFolder).c_str(), nullptr);
  addHandlers(view, controller);
  // resizeView does nothing while there is no controller, so earlier size changes have to be
  // caught up here.
  RECT r;
  GetClientRect(app().window, &r);
  controller->put_Bounds(r);
  view->Navigate(app().board.c_str());
  return S_OK;
}

HRESULT environmentReady(HRESULT hr, ICoreWebView2Environment* env) {
  if (FAILED(hr) || !env) {
    MessageBoxW(app().window, L"The board window could not start (WebView2 failed).", kCaption, MB_OK | MB_ICONERROR);
    return S_OK;
  }
  return withCallback<ControllerDone, HRESULT, ICoreWebView2Controller*>(
      [&](ControllerDone* h) { return env->CreateCoreWebView2Controller(app().window, h); }, controllerReady);
}

}  // namespace

// Starts the asynchronous chain and returns at once. An immediate failure is treated as a missing
// runtime; a failure reported later is shown by environmentReady.
void createWebView() {
  std::wstring userData = dataFolder() + L"\\WebView2";
  HRESULT hr = withCallback<EnvDone, HRESULT, ICoreWebView2Environment*>(
      [&](EnvDone* h) { return CreateCoreWebView2EnvironmentWithOptions(nullptr, userData.c_str(), nullptr, h); },
      environmentReady);
  if (SUCCEEDED(hr)) return;
  int answer = MessageBoxW(nullptr,
                           L"Tavrin needs the Microsoft Edge WebView2 Runtime, which is part of Windows 11.\n\n"
                           L"Open the download page now?",
                           kCaption, MB_YESNO | MB_ICONWARNING);
  if (answer == IDYES) openOutside(kRuntimePage);
  // WM_DESTROY posts the quit message, which ends the message loop in run().
  DestroyWindow(app().window);
}

void postToBoard(const std::wstring& text) {
  // Without a view the text is dropped, not queued.
  if (app().view) app().view->PostWebMessageAsString(text.c_str());
}

}  // namespace desktop
