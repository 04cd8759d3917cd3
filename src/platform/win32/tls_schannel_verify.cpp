/*
 * Checks a TLS server's certificate after the handshake, and holds the site's own CA certificates
 * for that check. CertificateStore keeps certificates in a memory store, filled by Load from a PEM
 * or DER file. VerifyServerCertificate builds a chain from the server's certificate, taking
 * issuers from both the server's store and that memory store. It then runs the system's SSL policy
 * on the chain and names the first fault in OpenSSL's words. Addresses are matched against
 * iPAddress names here rather than by the policy.
 */
#include "platform/win32/tls_schannel_verify.h"

// The flags of the SSL policy (SECURITY_FLAG_IGNORE_UNKNOWN_CA) live here.
#include <wininet.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"

namespace platform::win32 {

namespace {

// Load decodes each stretch from one of these markers through the next end marker, both markers
// included.
constexpr char kPemBegin[] = "-----BEGIN CERTIFICATE-----";
constexpr char kPemEnd[] = "-----END CERTIFICATE-----";
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// Deleter so that an opened store is closed when its unique_ptr goes.
struct StoreClose {
  void operator()(void* store) const { CertCloseStore(store, 0); }
};
struct ChainFree {
  void operator()(PCCERT_CHAIN_CONTEXT chain) const { CertFreeCertificateChain(chain); }
};
using ChainPointer = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// The server's own certificates (its intermediates) and the site's, for the
// chain to be built from.
std::unique_ptr<void, StoreClose> CandidateIssuers(PCCERT_CONTEXT certificate, const CertificateStore& extra) {
  // The collection links both stores without copying their certificates. If it cannot be opened, a
  // null pointer is returned and the chain is built without these issuers.
  std::unique_ptr<void, StoreClose> collection(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
  if (collection) {
    CertAddStoreToCollection(collection.get(), certificate->hCertStore, 0, 0);
    CertAddStoreToCollection(collection.get(), extra.handle(), 0, 0);
  }
  return collection;
}

// Asks for the server-authentication usage, so a chain not valid for it is reported by the policy
// check rather than refused here.
ChainPointer BuildChain(PCCERT_CONTEXT certificate, HCERTSTORE issuers) {
  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  char* usages[] = {serverAuth};
  CERT_CHAIN_PARA parameters{};
  parameters.cbSize = sizeof parameters;
  parameters.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  parameters.RequestedUsage.Usage.cUsageIdentifier = 1;
  parameters.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, issuers, &parameters, 0, nullptr, &chain)) {
    return nullptr;
  }
  return ChainPointer(chain);
}

// The top of the first simple chain, whether trusted or not. For leaf, intermediate, root,
// cElement is 3 and element 2 is returned.
PCCERT_CONTEXT ChainRoot(PCCERT_CHAIN_CONTEXT chain) {
  const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
  return simple->rgpElement[simple->cElement - 1]->pCertContext;
}

bool IsDottedAddress(const std::wstring& host) {
  IN_ADDR address{};
  return InetPtonW(AF_INET, host.c_str(), &address) == 1;
}

// Whether the certificate is made out to the address among its subject's
// alternative names. How the SSL policy matches an address differs between
// systems (Wine's knows DNS names only), so addresses are checked here, the
// way OpenSSL does: by iPAddress entries, never by the common name.
bool NamesAddress(PCCERT_CONTEXT certificate, const std::wstring& address) {
  IN_ADDR wanted{};
  // A host name that is not a dotted IPv4 address is never matched.
  if (InetPtonW(AF_INET, address.c_str(), &wanted) != 1) return false;
  const CERT_INFO* info = certificate->pCertInfo;
  const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  if (!extension) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  if (!CryptDecodeObjectEx(kEncoding, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
    return false;
  }
  bool named = false;
  // Stops at the first match. Only 4-byte entries can equal an IPv4 address, so 16-byte IPv6
  // entries never match.
  for (DWORD i = 0; i < names->cAltEntry && !named; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    named = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == sizeof wanted &&
            std::memcmp(entry.IPAddress.pbData, &wanted, sizeof wanted) == 0;
  }
  // CRYPT_DECODE_ALLOC_FLAG without allocation parameters hands back LocalAlloc memory.
  LocalFree(names);
  return named;
}

std::string PolicyFault(DWORD code, PCCERT_CHAIN_CONTEXT chain) {
  switch (static_cast<HRESULT>(code)) {
    case CERT_E_UNTRUSTEDROOT:
      // One element means the server's certificate is itself the untrusted root.
      return chain->rgpChain[0]->cElement == 1 ? "self-signed certificate"
                                                : "self-signed certificate in certificate chain";
    case CERT_E_CHAINING:
      return "unable to get local issuer certificate";
    case CERT_E_CN_NO_MATCH:
      return "hostname mismatch";
    case CERT_E_EXPIRED:
      return "certificate has expired or is not yet valid";
    case CERT_E_WRONG_USAGE:
      return "unsupported certificate purpose";
    case CERT_E_REVOKED:
      return "certificate revoked";
    default:
      return ErrorMessage(static_cast<long>(code));
  }
}

}  // namespace

// If the store cannot be created, store_ is null and the destructor skips closing it.
CertificateStore::CertificateStore()
    : store_(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr)) {}

CertificateStore::~CertificateStore() {
  if (store_) CertCloseStore(store_, 0);
}

bool CertificateStore::AddEncoded(const BYTE* data, DWORD size) {
  // CERT_STORE_ADD_USE_EXISTING makes a repeated certificate a success without a second copy.
  return CertAddEncodedCertificateToStore(store_, kEncoding, data, size, CERT_STORE_ADD_USE_EXISTING, nullptr) !=
         FALSE;
}

bool CertificateStore::Load(const std::string& path, std::string* reason) {
  std::string content;
  if (!ReadWholeFile(path, &content)) {
    *reason = ErrorMessage(LastErrorCode());
    return false;
  }
  size_t added = 0;
  // Each search resumes after the previous block's end marker.
  for (size_t begin = content.find(kPemBegin); begin != std::string::npos; begin = content.find(kPemBegin, begin)) {
    const size_t end = content.find(kPemEnd, begin);
    // A begin marker with no end marker ends the scan.
    if (end == std::string::npos) break;
    // sizeof counts the terminating NUL, hence the 1 less. With begin 0 and the end marker at
    // 1000, length is 1000 + 26 - 1 = 1025.
    const size_t length = end + sizeof kPemEnd - 1 - begin;
    DWORD size = 0;
    // The first call only sizes the output. A block that fails to decode or add is skipped, and
    // counts only through added.
    if (CryptStringToBinaryA(content.data() + begin, static_cast<DWORD>(length), CRYPT_STRING_BASE64HEADER, nullptr,
                             &size, nullptr, nullptr)) {
      std::vector<BYTE> der(size);
      if (CryptStringToBinaryA(content.data() + begin, static_cast<DWORD>(length), CRYPT_STRING_BASE64HEADER,
                               der.data(), &size, nullptr, nullptr) &&
          AddEncoded(der.data(), size)) {
        ++added;
      }
    }
    begin += length;
  }
  // The whole file is tried as one DER certificate only when it holds no PEM marker at all. A PEM
  // file whose blocks all failed reports no certificate.
  if (added == 0 && content.find(kPemBegin) == std::string::npos &&
      AddEncoded(reinterpret_cast<const BYTE*>(content.data()), static_cast<DWORD>(content.size()))) {
    ++added;
  }
  if (added == 0) {
    *reason = "it holds no certificate";
    return false;
  }
  return true;
}

bool CertificateStore::Holds(PCCERT_CONTEXT certificate) const {
  // CERT_FIND_EXISTING finds the same certificate by its content; the found context is released,
  // as only the answer is needed.
  PCCERT_CONTEXT found = CertFindCertificateInStore(store_, kEncoding, 0, CERT_FIND_EXISTING, certificate, nullptr);
  if (!found) return false;
  CertFreeCertificateContext(found);
  return true;
}

std::string VerifyServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& hostName,
                                    const CertificateStore& extra) {
  // Declared before the chain, so the chain is freed first.
  const std::unique_ptr<void, StoreClose> issuers = CandidateIssuers(certificate, extra);
  const ChainPointer chain = BuildChain(certificate, issuers.get());
  if (!chain) return "the certificate chain could not be built: " + ErrorMessage(LastErrorCode());

  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof ssl;
  ssl.dwAuthType = AUTHTYPE_SERVER;
  ssl.pwszServerName = const_cast<wchar_t*>(hostName.c_str());
  // A root the site named in its CA file is trusted as if the system held
  // it; everything else about the chain and the name is still checked.
  if (extra.Holds(ChainRoot(chain.get()))) ssl.fdwChecks |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
  // For an address the policy's name check is turned off. The name is matched afterwards by
  // NamesAddress, once the rest of the policy has passed.
  const bool byAddress = IsDottedAddress(hostName);
  if (byAddress) ssl.fdwChecks |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
  CERT_CHAIN_POLICY_PARA policy{};
  policy.cbSize = sizeof policy;
  policy.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  // False means the check could not run; a refused chain instead returns true with dwError set.
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain.get(), &policy, &status)) {
    return "the certificate could not be checked: " + ErrorMessage(LastErrorCode());
  }
  if (status.dwError != 0) return PolicyFault(status.dwError, chain.get());
  if (byAddress && !NamesAddress(certificate, hostName)) return "IP address mismatch";
  // Empty means trusted.
  return std::string();
}

}  // namespace platform::win32
