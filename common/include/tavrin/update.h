#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// An update statement as the update server sends it: release, setup digest, signature.
struct UpdateStatement {
  std::string release;               // digits and single inner dots, 1 to 19 characters
  std::string digest;                // 64 lowercase hex digits, kept as received
  std::vector<uint8_t> signature;    // decoded; its length is checked by the verifier
};

// Reads the first four LF-separated lines; any broken rule gives nothing. A CR stays part of
// its line, so "2.5.4\r" is not a release; upper-case hex is refused.
std::optional<UpdateStatement> parseUpdateStatement(std::string_view body);

// The bytes the publisher signs: "Ostrel update\n" + release + "\n" + digest.
std::string updateSignedText(std::string_view release, std::string_view digest);

// Bytes as lowercase hex.
std::string lowerHex(const uint8_t* data, size_t size);

// A version resource's four numbers as the program shows them: "2.5.3" for 2.5.3.0,
// "2.5" for 2.5.0.0, "2.5.0.1" for 2.5.0.1.
std::string versionFromParts(unsigned major, unsigned minor, unsigned build, unsigned revision);

// True only when `offered` is greater than `own` at the first differing component.
bool isNewerRelease(std::string_view offered, std::string_view own);

}  // namespace tavrin
