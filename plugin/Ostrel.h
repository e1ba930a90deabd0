// The plug-in object that EuroScope holds: derived from the host's CPlugIn, it overrides the
// destructor, OnCompileCommand and OnTimer and hands each to the plug-in's core. On 32-bit
// Windows this class is compiled in the Microsoft C++ ABI, the host's, without a standard
// library; everything it owns lives in the core (PlugInCore.h).
#pragma once
#include <EuroScopePlugIn.h>

namespace tavrin {

struct PlugInCore;

class Ostrel : public EuroScopePlugIn::CPlugIn {
 public:
  Ostrel();
  ~Ostrel() override;
  Ostrel(const Ostrel&) = delete;
  Ostrel& operator=(const Ostrel&) = delete;

  bool OnCompileCommand(const char* commandLine) override;
  void OnTimer(int counter) override;

 private:
  PlugInCore* core_ = nullptr;
};

}  // namespace tavrin
