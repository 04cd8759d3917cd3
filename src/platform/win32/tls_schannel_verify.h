#pragma once
// The check of a TLS server's certificate for the Schannel client: its
// chain against the system's store and the site's own CA certificates, and
// its name, in the words OpenSSL uses for the same faults.
#include "platform/win32/windows_api.h"

#include <wincrypt.h>

#include <string>

namespace platform::win32 {

// Certificates held in memory, read from a PEM (any number of
// certificates) or DER (one) file.
class CertificateStore {
 public:
  CertificateStore();
  ~CertificateStore();
  CertificateStore(const CertificateStore&) = delete;
  CertificateStore& operator=(const CertificateStore&) = delete;

  // False with *reason set when the file cannot be read or holds no
  // certificate.
  bool Load(const std::string& path, std::string* reason);
  HCERTSTORE handle() const { return store_; }
  bool Holds(PCCERT_CONTEXT certificate) const;

 private:
  bool AddEncoded(const BYTE* data, DWORD size);
  HCERTSTORE store_;
};

// Empty when the certificate is trusted for a TLS server by the name
// hostName (a DNS name or a dotted address); otherwise why not.
std::string VerifyServerCertificate(PCCERT_CONTEXT certificate, const std::wstring& hostName,
                                    const CertificateStore& extra);

}  // namespace platform::win32
