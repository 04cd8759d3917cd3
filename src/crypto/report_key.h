#pragma once
// The fixed key of the report file; the server decrypts with the same.
#include <cstdint>

#include "crypto/crypto_codes.h"

constexpr char kReportContainerSuffix[] = "Trellane";
constexpr char kReportPassPhrase[] = "7tolmarvinc7";
constexpr uint32_t kReportAlgorithm = CALG_3DES;

// Every report begins and ends with these.
constexpr char kReportStartTag[] = "<File>";
constexpr char kReportEndTag[] = "</File>";
