// The simulator's host as the EuroScope of these tests, with a bare plug-in object attached.
#pragma once
#include <gtest/gtest.h>

#include <EuroScopePlugIn.h>

#include <string>

#include "BridgeServer.h"
#include "JsonReader.h"
#include "LockCheck.h"
#include "tavrin/sim/Host.h"

namespace datatest {

class BarePlugIn : public EuroScopePlugIn::CPlugIn {
 public:
  BarePlugIn() : CPlugIn(EuroScopePlugIn::COMPATIBILITY_CODE, "Tavrin", "2.5.3", "Tavrin", "Tavrin") {}
};

inline tavrin::sim::Flight flight(const std::string& cs, const std::string& origin,
                                  const std::string& dest) {
  tavrin::sim::Flight f;
  f.callsign = cs;
  f.origin = origin;
  f.dest = dest;
  f.acType = "A320";
  f.route = "DCT";
  f.phase = tavrin::sim::Phase::Stand;
  return f;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tavrin::resetLockViolations();
    plugIn = new BarePlugIn;
    host.attach(plugIn);
  }
  void TearDown() override {
    host.unload();
    // No host call was made while this thread held the server's lock.
    EXPECT_EQ(tavrin::lockViolations(), 0) << tavrin::lastLockViolation();
  }

  void addFlight(tavrin::sim::Flight f) {
    f.id = nextId++;
    host.flights.push_back(std::move(f));
  }
  tavrin::sim::Flight& hostFlight(const std::string& cs) {
    tavrin::sim::Flight* f = host.find(cs);
    if (!f) throw std::runtime_error("no flight " + cs);
    return *f;
  }
  // GET /state?apt=... as the board sees it: the parsed body.
  jsontest::Value ask(const std::string& apt) {
    return jsontest::parse(jsontest::bodyOf(server.answerState("apt=" + apt)));
  }

  tavrin::sim::Host host;
  EuroScopePlugIn::CPlugIn* plugIn = nullptr;
  tavrin::BridgeServer server;
  int nextId = 1000;
};

}  // namespace datatest
