// The host's calls into the plug-in object: straight virtual calls natively; in the
// Windows host library through the Microsoft half, whose virtual table the plug-in has.
#pragma once
#include <EuroScopePlugIn.h>

#if defined(TAVRIN_SIM_MSVC_BOUNDARY)
#include "Boundary.h"
#endif

namespace tavrin::sim::plugInCalls {

using EuroScopePlugIn::CFlightPlan;
using EuroScopePlugIn::CPlugIn;

#if defined(TAVRIN_SIM_MSVC_BOUNDARY)
// Both halves of this conditional define the same seven functions with the same signatures, so
// callers need no conditional of their own. Keep the halves in step when adding a call.
inline void timer(CPlugIn* p, int counter) { esim_call_timer(p, counter); }
inline bool command(CPlugIn* p, const char* line) { return esim_call_command(p, line); }
// The three flight events share one entry point and are told apart by the constant; the last
// argument carries a value only for the assigned data update.
inline void flightDataUpdate(CPlugIn* p, const CFlightPlan& fp) { esim_call_flight(p, kEsimFlightDataUpdate, &fp, 0); }
inline void assignedDataUpdate(CPlugIn* p, const CFlightPlan& fp, int what) {
  esim_call_flight(p, kEsimAssignedDataUpdate, &fp, what);
}
inline void flightDisconnect(CPlugIn* p, const CFlightPlan& fp) { esim_call_flight(p, kEsimFlightDisconnect, &fp, 0); }
inline void runwaysChanged(CPlugIn* p) { esim_call_runways(p); }
// Deletion crosses the boundary like the other calls, in place of a plain delete on this side.
inline void destroy(CPlugIn* p) { esim_call_delete(p); }
#else
inline void timer(CPlugIn* p, int counter) { p->OnTimer(counter); }
inline bool command(CPlugIn* p, const char* line) { return p->OnCompileCommand(line); }
inline void flightDataUpdate(CPlugIn* p, const CFlightPlan& fp) { p->OnFlightPlanFlightPlanDataUpdate(fp); }
inline void assignedDataUpdate(CPlugIn* p, const CFlightPlan& fp, int what) {
  p->OnFlightPlanControllerAssignedDataUpdate(fp, what);
}
inline void flightDisconnect(CPlugIn* p, const CFlightPlan& fp) { p->OnFlightPlanDisconnect(fp); }
inline void runwaysChanged(CPlugIn* p) { p->OnAirportRunwayActivityChanged(); }
// The pointer is dead after this, so the caller must drop its copies.
inline void destroy(CPlugIn* p) { delete p; }
#endif

}  // namespace tavrin::sim::plugInCalls
