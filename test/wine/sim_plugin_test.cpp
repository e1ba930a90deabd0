// The Windows simulator's host library drives a plug-in DLL the way EuroScope does: the DLL
// imports the host's classes from EuroScopePlugInDll.dll by Microsoft-decorated names, the
// host finds the two entry points by theirs, then init, timer calls, command lines (through
// the plug-in's Microsoft virtual table), the rest of the interface, and exit.
#include <windows.h>

#include <string>

#include "check.h"
#include "tavrin/sim/Host.h"

using InitFn = void (*)(EuroScopePlugIn::CPlugIn**);
using ExitFn = void (*)();

int wmain(int argc, wchar_t** argv) {
  CHECK(argc == 3, "usage: sim_plugin_test SimTestPlugIn.dll scenario.json");
  if (argc != 3) return 2;
  tavrin::sim::Host host;
  std::string error;
  std::wstring scenarioW = argv[2];
  // Each wide character is cut down to one char, so the scenario path has to be plain ASCII to
  // arrive intact.
  std::string scenario(scenarioW.begin(), scenarioW.end());
  CHECK(host.loadScenario(scenario, error), "scenario: %s", error.c_str());

  HMODULE dll = LoadLibraryW(argv[1]);
  CHECK(dll != nullptr, "LoadLibrary failed with error %lu", GetLastError());
  if (!dll) return CHECK_DONE();
  // The lookup is by exact string, so the name has to match the DLL's export table character for
  // character, decoration included.
  auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(
      GetProcAddress(dll, "?EuroScopePlugInInit@@YAXPAPAVCPlugIn@EuroScopePlugIn@@@Z")));
  auto exitFn = reinterpret_cast<ExitFn>(reinterpret_cast<void*>(GetProcAddress(dll, "?EuroScopePlugInExit@@YAXXZ")));
  CHECK(init && exitFn, "the decorated entry points are missing");
  // Both pointers are called through the host later, so the test ends here if either is null.
  if (!init || !exitFn) return CHECK_DONE();

  CHECK(host.load(init, exitFn, error), "load: %s", error.c_str());
  CHECK(host.plugInName == "SimTest", "plug-in name '%s'", host.plugInName.c_str());
  CHECK(host.plugInCompatibility == 16, "compatibility code %d", host.plugInCompatibility);
  // These five steps come before the first command because the plug-in is expected to report
  // "timers 5" when asked.
  host.step(5);
  // typeLine tells who took the line: "plugin", "host", or an empty string when nobody did.
  CHECK(host.typeLine(".simtest timers") == "plugin", "the plug-in did not take its command");
  CHECK(host.typeLine(".simtest walk") == "plugin", "the plug-in did not take its command");
  CHECK(host.typeLine(".simtest pad JZA789 TAXI") == "plugin", "the plug-in did not take its command");
  // This stores the text that the .pdc line below sends. In the sent message $squawk is expected
  // to come out as nothing, leaving "SQUAWK " with its trailing space.
  CHECK(host.typeLine(".simtest pdc JZA789  SQUAWK $squawk") == "plugin", "the plug-in did not take its command");
  CHECK(host.typeLine(".simtest probe JZA789") == "plugin", "the plug-in did not take its command");
  CHECK(host.typeLine(".pdc") == "host", "the host did not expand its alias");
  CHECK(host.typeLine(".nothing") == "", "nobody should take .nothing");

  // The order matters: "loaded" comes first, then one reply for each of the five .simtest commands
  // as typed. The .pdc and .nothing lines add no message. The flight, runway and controller
  // figures depend on the scenario given as argv[2], so a change there has to be matched here.
  const char* expected[] = {
      "loaded", "timers 5", "flights 13 controllers 6 runways 18 sids 51 stars 64 me CYWG_TWR connection 1",
      "pad ok", "pdc set",
      "probe SimTest target JZA789 plan JZA789 targets 11 asel JZA789 previous no ground 121900 runway 13/130 "
      "threshold yes tenths of nm 11"};
  CHECK(host.messages.size() == 6, "%u messages", static_cast<unsigned>(host.messages.size()));
  // A wrong message count does not stop the test, so the second bound keeps the index inside
  // expected when the host holds more than six.
  for (size_t i = 0; i < host.messages.size() && i < 6; ++i)
    CHECK(host.messages[i].text == expected[i], "message %u: '%s'", static_cast<unsigned>(i), host.messages[i].text.c_str());
  tavrin::sim::Flight* f = host.find("JZA789");
  // After the pad command, TAXI should stand as the flight's ground state and the scratch pad
  // should be empty again.
  CHECK(f && f->ground == "TAXI" && f->scratch.empty(), "the scratch pad order did not arrive");
  CHECK(host.sentMessages.size() == 1 && host.sentMessages[0].first == "JZA789" &&
            host.sentMessages[0].second == "SQUAWK ",
        "the .pdc message was not sent as expected");
  // Unload has to come before FreeLibrary, since the exit function and the plug-in's virtual table
  // live in the DLL's memory.
  host.unload();
  CHECK(host.plugIn() == nullptr, "unload left the plug-in");
  // Read after unload, so the count can also cover the exit call.
  CHECK(host.escapedExceptions == 0, "exceptions escaped");
  CHECK(FreeLibrary(dll), "FreeLibrary failed");
  return CHECK_DONE();
}
