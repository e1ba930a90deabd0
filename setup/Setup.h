// The two jobs of the setup program.
#pragma once
#include <string>

#include "Paths.h"

namespace setup {

struct InstallOutcome {
  int exitCode = 0;
  bool pastFirstDialog = false;
  std::wstring folder;  // the install folder, for starting the desktop window
};

InstallOutcome install(const Options& options, const std::wstring& release);
int uninstall(const Options& options);

}  // namespace setup
