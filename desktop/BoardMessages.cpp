// What the window does with each web message of the board (see Messages.h for the texts).
#include "App.h"
#include "BoardAddress.h"
#include "Messages.h"
#include "Updater.h"

namespace desktop {

void onBoardMessage(const std::wstring& source, const std::wstring& text) {
  if (!isBoardAddress(source, app().board)) return;
  Routed r = route(text);
  switch (r.request) {
    case BoardRequest::ExitDone:
      if (app().closing) PostMessageW(app().window, kCloseNow, 0, 0);
      return;
    case BoardRequest::PdcSend:
      postToBoard(pdcAnswer(typePdc()));
      return;
    case BoardRequest::UpdateRefused:
      postToBoard(L"update-failed:no live-board password");
      return;
    case BoardRequest::UpdateInstall:
      if (app().updateBusy.exchange(true)) return;  // one update at a time; a second request is ignored
      if (!startUpdate(r.value)) {
        app().updateBusy.exchange(false);
        postToBoard(L"update-failed:could not start");
      }
      return;
    case BoardRequest::None:
      return;
  }
}

}  // namespace desktop
