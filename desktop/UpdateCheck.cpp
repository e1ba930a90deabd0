// The updater's checks with CNG: the publisher's ECDSA P-256 signature and the SHA-256
// digest of the download. Apart from the window so that the benchmark can run them alone.
#include <windows.h>

#include <bcrypt.h>

#include "Updater.h"
#include "tavrin/update.h"
#include "update_settings.h"

namespace desktop {
namespace {

// False means that no digest was made and out must not be used. BCryptHash takes a 32-bit size, so
// the caller's data must stay below 4 GB.
bool sha256(const void* data, size_t size, uint8_t out[32]) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
  bool ok = BCRYPT_SUCCESS(BCryptHash(alg, nullptr, 0, static_cast<PUCHAR>(const_cast<void*>(data)),
                                      static_cast<ULONG>(size), out, 32));
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

}  // namespace

bool verifyPublisher(const std::string& signedText, const std::vector<uint8_t>& signature) {
  // The key blob is an 8-byte header and two 32-byte coordinates, 72 in all; the signature is two
  // 32-byte numbers. Any other size is refused before CNG sees it.
  if (signature.size() != 64 || sizeof kPublisherKey != 72) return false;
  uint8_t digest[32];
  if (!sha256(signedText.data(), signedText.size(), digest)) return false;
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
  bool ok = false;
  if (BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) &&
      BCRYPT_SUCCESS(BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPUBLIC_BLOB, &key, const_cast<PUCHAR>(kPublisherKey),
                                         sizeof kPublisherKey, 0))) {
    // ECDSA signs the digest, not the text, so the signed text must be rebuilt byte for byte. Only
    // status 0 counts as valid; errors and a wrong signature both give false.
    ok = BCryptVerifySignature(key, nullptr, digest, 32, const_cast<PUCHAR>(signature.data()), 64, 0) == 0;
  }
  // The key goes before the provider it was imported through.
  if (key) BCryptDestroyKey(key);
  if (alg) BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

bool digestMatches(const std::string& download, const std::string& digestHex) {
  uint8_t digest[32];
  // The comparison is exact, so digestHex must be in lower case. A failed hash counts as a
  // mismatch.
  return sha256(download.data(), download.size(), digest) && tavrin::lowerHex(digest, 32) == digestHex;
}

}  // namespace desktop
