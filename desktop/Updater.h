// The signed updater (runs on its own thread; see Updater.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace desktop {

// Starts the update thread with the live-board password; false when it could not start.
// Its result text reaches the window as kUpdateResult.
bool startUpdate(const std::string& password);

// "update-started" or "update-failed:" + the reason.
std::wstring runUpdate(const std::string& password);

// The running program's product version ("2.5.3").
std::string ownVersion();

// True when `signature` (r then s) is the publisher's over SHA-256 of `signedText`.
bool verifyPublisher(const std::string& signedText, const std::vector<uint8_t>& signature);

// True when the SHA-256 of `download` written in lowercase hex is `digestHex`.
bool digestMatches(const std::string& download, const std::string& digestHex);

}  // namespace desktop
