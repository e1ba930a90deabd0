// The C calls across the Windows host library's two halves: HostShim.cpp holds the classes
// in the Microsoft C++ ABI (what a plug-in imports) and the plug-in's virtual calls;
// EuroScope.cpp (GNU C++) holds the host. Handles and objects travel as pointers to their
// bytes, which have the same layout on both sides.
#pragma once

extern "C" {

#define ES_GET(type, cls, member) type esim_##cls##_##member(const void* self);
#define ES_GET_OBJECT(type, cls, member) void esim_##cls##_##member(const void* self, void* out);
#define ES_GET_AT(type, cls, member) type esim_##cls##_##member(const void* self, int index);
#define ES_SET(cls, member, type) bool esim_##cls##_##member(const void* self, type value);
#define ES_DO(cls, member) bool esim_##cls##_##member(const void* self);
#include "Methods.h"
#undef ES_GET
#undef ES_GET_OBJECT
#undef ES_GET_AT
#undef ES_SET
#undef ES_DO

double esim_CPosition_DistanceTo(const void* self, const void* other);
double esim_CPosition_DirectionTo(const void* self, const void* other);
void esim_CRadarTarget_GetPreviousPosition(const void* self, const void* current, void* out);
bool esim_CSectorElement_GetPosition(const void* self, void* position, int index);
bool esim_CSectorElement_IsElementActive(const void* self, bool isDeparture, int index);

void esim_CPlugIn_Created(void* self, int compatibilityCode, const char* name);
void esim_CPlugIn_DisplayUserMessage(void* self, const char* handler, const char* sender, const char* message,
                                     bool showHandler, bool markUnread, bool overrideBusy, bool flash,
                                     bool confirm);
void esim_CPlugIn_AddAlias(void* self, const char* name, const char* value);
void esim_CPlugIn_SetASELFlightPlan(void* self, const void* flightPlan);
void esim_CPlugIn_SetASELRadarTarget(void* self, const void* radarTarget);
void esim_CPlugIn_FlightPlanSelect(const void* self, const char* callsign, void* out);
void esim_CPlugIn_FlightPlanSelectNext(const void* self, const void* current, void* out);
void esim_CPlugIn_RadarTargetSelect(const void* self, const char* callsign, void* out);
void esim_CPlugIn_RadarTargetSelectNext(const void* self, const void* current, void* out);
void esim_CPlugIn_ControllerSelect(const void* self, const char* callsign, void* out);
void esim_CPlugIn_ControllerSelectNext(const void* self, const void* current, void* out);
void esim_CPlugIn_SelectActiveSectorfile(void* self);
void esim_CPlugIn_SectorFileElementSelectFirst(void* self, int elementType, void* out);
void esim_CPlugIn_SectorFileElementSelectNext(void* self, const void* current, int elementType, void* out);

// The other way: the host calls the plug-in through its Microsoft virtual table.
enum EsimFlightCall { kEsimFlightDataUpdate, kEsimAssignedDataUpdate, kEsimFlightDisconnect };
void esim_call_timer(void* plugIn, int counter);
bool esim_call_command(void* plugIn, const char* line);
void esim_call_flight(void* plugIn, int call, const void* flightPlan, int dataType);
void esim_call_runways(void* plugIn);
void esim_call_delete(void* plugIn);
}
