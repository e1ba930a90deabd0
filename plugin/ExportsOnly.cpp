// The two exports alone: built until the host library is there to link the plug-in class.
#include <EuroScopePlugIn.h>

#include "tavrin/release.h"

#if defined(_WIN32)
#define TAVRIN_EXPORT __declspec(dllexport)
#else
#define TAVRIN_EXPORT __attribute__((visibility("default")))
#endif

namespace {
EuroScopePlugIn::CPlugIn* thePlugIn = nullptr;
}

TAVRIN_EXPORT void EuroScopePlugInInit(EuroScopePlugIn::CPlugIn** instance) {
  if (instance) *instance = thePlugIn;
}

TAVRIN_EXPORT void EuroScopePlugInExit() { thePlugIn = nullptr; }
