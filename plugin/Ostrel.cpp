#include "Ostrel.h"

#include "Identity.h"
#include "PlugInCore.h"
#include "release_number.h"

#if defined(_WIN32)
#define TAVRIN_EXPORT __declspec(dllexport)
#else
#define TAVRIN_EXPORT __attribute__((visibility("default")))
#endif

namespace tavrin {

// The base's arguments: compatibility code, name, release, author, copyright.
Ostrel::Ostrel()
    : CPlugIn(EuroScopePlugIn::COMPATIBILITY_CODE, kPluginName, TAVRIN_RELEASE, kPluginName, kPluginName) {
  core_ = tavrin_core_create(this);
}

Ostrel::~Ostrel() { tavrin_core_destroy(core_); }

bool Ostrel::OnCompileCommand(const char* commandLine) { return tavrin_core_command(core_, commandLine); }

void Ostrel::OnTimer(int) { tavrin_core_timer(core_); }

}  // namespace tavrin

namespace {
tavrin::Ostrel* thePlugIn = nullptr;
}

TAVRIN_EXPORT void EuroScopePlugInInit(EuroScopePlugIn::CPlugIn** instance) {
  thePlugIn = new tavrin::Ostrel();
  if (instance) *instance = thePlugIn;
}

TAVRIN_EXPORT void EuroScopePlugInExit() {
  EuroScopePlugIn::CPlugIn* plugIn = thePlugIn;
  thePlugIn = nullptr;
  delete plugIn;
}
