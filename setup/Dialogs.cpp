/*
 * Shows the setup's task dialogs and its folder picker. showDialog turns a Dialog into the Windows
 * configuration, returns the pressed button's id and writes the checkbox state back into the
 * Dialog. Silent mode and failures come back as IDCANCEL, so callers need no separate error path.
 * pickFolder reports a cancelled or failed choice as an empty string.
 */
#include "Win.h"
#include <commctrl.h>
#include <shobjidl.h>


namespace setup {

namespace {
using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// The common controls' task dialog, found by its ordinal.
TaskDialogIndirectFn taskDialog() {
  // The library is not freed, because the returned function pointer is only valid while it stays
  // loaded.
  HMODULE comctl = LoadLibraryW(L"comctl32.dll");
  if (!comctl) return nullptr;
  FARPROC proc = GetProcAddress(comctl, MAKEINTRESOURCEA(345));
  TaskDialogIndirectFn fn = nullptr;
  static_assert(sizeof fn == sizeof proc);
  // Copying the bytes converts between unrelated function pointer types without a cast; the
  // assertion above guarantees equal sizes.
  memcpy(&fn, &proc, sizeof fn);
  return fn;
}
}  // namespace

int showDialog(Dialog& dialog, bool silent) {
  if (silent) return IDCANCEL;
  TaskDialogIndirectFn fn = taskDialog();
  if (!fn) return IDCANCEL;
  std::vector<TASKDIALOG_BUTTON> buttons;
  // The entries point into the strings of dialog.buttons, so they are bound by reference; a copy
  // would leave dangling pointers.
  for (const auto& [id, text] : dialog.buttons) buttons.push_back({id, text.c_str()});
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hInstance = GetModuleHandleW(nullptr);
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = dialog.common;
  config.pszWindowTitle = L"Tavrin Setup";
  // Without an icon of its own, the dialog takes icon 1 from the module set in hInstance.
  config.pszMainIcon = dialog.icon ? dialog.icon : MAKEINTRESOURCEW(1);
  config.pszMainInstruction = dialog.instruction.c_str();
  config.pszContent = dialog.content.c_str();
  config.cButtons = static_cast<UINT>(buttons.size());
  config.pButtons = buttons.empty() ? nullptr : buttons.data();
  config.nDefaultButton = buttons.empty() ? 0 : buttons.front().nButtonID;
  config.cxWidth = 300;
  if (dialog.checkbox) {
    config.pszVerificationText = dialog.checkbox;
    if (dialog.checked) config.dwFlags |= TDF_VERIFICATION_FLAG_CHECKED;
  }
  int pressed = IDCANCEL;
  BOOL checked = dialog.checked ? TRUE : FALSE;
  // On failure dialog.checked keeps the value the caller gave it.
  if (FAILED(fn(&config, &pressed, nullptr, dialog.checkbox ? &checked : nullptr))) return IDCANCEL;
  dialog.checked = checked != FALSE;
  return pressed;
}

std::wstring pickFolder() {
  IFileOpenDialog* picker = nullptr;
  // COM must already be initialised on this thread.
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                              reinterpret_cast<void**>(&picker))))
    return {};
  std::wstring folder;
  FILEOPENDIALOGOPTIONS options = 0;
  picker->GetOptions(&options);
  // Adding to the existing options keeps the defaults; FOS_FORCEFILESYSTEM limits the choice to
  // items that have a file system path.
  picker->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
  picker->SetTitle(L"Choose where to install Tavrin");
  if (SUCCEEDED(picker->Show(nullptr))) {
    IShellItem* item = nullptr;
    if (SUCCEEDED(picker->GetResult(&item))) {
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) folder = path;
      // The path was copied into folder first, and CoTaskMemFree accepts null.
      CoTaskMemFree(path);
      item->Release();
    }
  }
  picker->Release();
  return folder;
}

}  // namespace setup
