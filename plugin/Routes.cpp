// The routes of the bridge server.
#include "BridgeListener.h"

namespace tavrin {

namespace {

const std::string* header(const HttpRequest& request, const char* name) {
  auto found = request.headers.find(name);
  return found == request.headers.end() ? nullptr : &found->second;
}

std::string plain(int status, std::string_view text) { return makeResponse(status, "text/plain", text); }

}  // namespace

std::string serveBoard(BridgeServer& server) {
  std::string document;
  if (!server.boardLoader || !server.boardLoader(document))
    return plain(404, "Tavrin.html is missing: put Tavrin.html in the same folder as Tavrin.dll.");
  size_t head = document.find("</head>");
  if (head == std::string::npos) return plain(404, "The board file looks damaged.");
  // The token is lowercase hex, so as a JSON string it needs no escaping.
  document.insert(head, "<script>window.ES_BRIDGE={token:\"" + server.token + "\"};</script>\n");
  return makeResponse(200, "text/html; charset=utf-8", document);
}

Answer routeRequest(BridgeServer& server, const HttpRequest& request) {
  const std::string port = std::to_string(server.port);
  const std::string* host = header(request, "host");
  if (!host || (*host != "127.0.0.1:" + port && *host != "localhost:" + port)) return plain(403, "bad host");
  const std::string* origin = header(request, "origin");
  if (origin && *origin != "http://127.0.0.1:" + port && *origin != "http://localhost:" + port)
    return plain(403, "bad origin");
  if (request.method == "GET" && (request.path == "/" || request.path == "/index.html")) return serveBoard(server);
  const std::string* token = header(request, "x-bridge-token");
  if (server.token.empty() || !token || *token != server.token) return plain(403, "bad token");
  if (request.method == "GET" && request.path == "/state") return server.answerState(request.query);
  if (request.method == "POST" && request.path == "/cmd") return server.acceptCommand(request.body);
  return plain(404, "not found");
}

}  // namespace tavrin
