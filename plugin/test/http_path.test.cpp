// The board's view: GET /state and POST /cmd over loopback, EuroScope's thread driven by
// hand, the simulator as the host. The document is also read back by node's JSON parser.
#include <cstdio>
#include <fstream>
#include <memory>

#include "BridgeListener.h"
#include "Commands.h"
#include "HttpClient.h"
#include "SimFixture.h"
#include "Snapshot.h"

using namespace tavrin;
using datatest::flight;

namespace {

const std::string kToken = "0123456789abcdef0123456789abcdef";

class HttpPath : public datatest::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    server.token = kToken;
    server.port = 0;
    listener = std::make_unique<BridgeListener>(server);
    std::string reason;
    ASSERT_TRUE(listener->start(reason)) << reason;
  }
  void TearDown() override {
    listener->stop();
    SimTest::TearDown();
  }
  testhttp::Answer request(const std::string& method, const std::string& target,
                           const std::string& body = "") {
    std::string r = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                    "\r\nX-Bridge-Token: " + kToken + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body;
    return testhttp::split(testhttp::exchange(server.port, r));
  }
  // OnTimer's two steps.
  void timer() {
    drainCommands(*plugIn, server, false);
    refreshSnapshot(*plugIn, server, false);
  }
  std::unique_ptr<BridgeListener> listener;
};

TEST_F(HttpPath, ASquawkFromTheBoardReachesEuroScopeAndItsResultComesBack) {
  sim::Flight f = flight("ACA123", "CYWG", "CYYZ");
  f.remarks = "RMK/\"TCAS\" C:\\PATH\nNEXT </script><script>alert(1)</script> caf\xe9";
  f.squawk = "1000";
  addFlight(f);

  testhttp::Answer first = request("GET", "/state?apt=CYWG");
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "{\"v\":1,\"pending\":true}");
  EXPECT_EQ(request("GET", "/state?apt=cywg").body, "apt=ICAO required");

  timer();
  testhttp::Answer snap = request("GET", "/state?apt=CYWG");
  EXPECT_EQ(snap.headers["Content-Type"], "application/json");
  EXPECT_EQ(snap.body.find('<'), std::string::npos);
  jsontest::Value doc = jsontest::parse(snap.body);
  EXPECT_EQ(doc["stamp"].numText, "1");
  EXPECT_EQ(doc["flights"][0]["remarks"].str,
            "RMK/\"TCAS\" C:\\PATH\nNEXT </script><script>alert(1)</script> caf\xc3\xa9");

  testhttp::Answer cmd = request("POST", "/cmd", "ACA123\nsquawk\n2341");
  EXPECT_EQ(cmd.status, 200);
  EXPECT_EQ(cmd.body, "{\"id\":1}");
  EXPECT_EQ(request("POST", "/cmd", "ACA123\nsquawk\n2348").body, "bad command");
  timer();
  EXPECT_EQ(hostFlight("ACA123").squawk, "2341");
  testhttp::Answer after = request("GET", "/state?apt=CYWG");
  EXPECT_NE(after.body.find("\"results\":[{\"id\":1,\"ok\":true,\"cs\":\"ACA123\",\"field\":\"squawk\",\"msg\":\"\"}]"),
            std::string::npos);

  // A real JSON parser reads the same document and gets the remark back unchanged.
  std::string path = ::testing::TempDir() + "tavrin_state.json";
  std::ofstream(path, std::ios::binary) << after.body;
  std::string script =
      "node -e 'const d=JSON.parse(require(\"fs\").readFileSync(process.argv[1],\"utf8\"));"
      "const r=d.flights[0].remarks;"
      "process.exit(r===\"RMK/\\\"TCAS\\\" C:\\\\PATH\\nNEXT </script><script>alert(1)</script> caf\\u00e9\""
      "&&d.flights[0].squawk===\"2341\"&&d.results[0].ok===true?0:3)' " + path;
  EXPECT_EQ(std::system(script.c_str()), 0) << script;
  std::remove(path.c_str());
}

}  // namespace
