/*
 * Builds fixed test texts of an exact length. SampleReport wraps a cycling a-to-z filler in 127
 * bytes of fixed report markup and throws for anything shorter. SampleBytes gives bytes i*37+11
 * taken modulo 256.
 */
#include "report_samples.h"

#include <stdexcept>

std::string SampleReport(size_t length) {
  const std::string head = "<File>\r\n<CurrCompTime>0</CurrCompTime><Version>1.0</Version>";
  const std::string rowStart = "<POSSOURCE>pos</POSSOURCE>\r\n<tblReg><Note>";
  const std::string rowEnd = "</Note></tblReg>\r\n</File>";
  const size_t fixed = head.size() + rowStart.size() + rowEnd.size();
  if (length < fixed) throw std::invalid_argument("report sample too short");
  std::string filler;
  for (size_t i = 0; i < length - fixed; ++i) filler += static_cast<char>('a' + i % 26);
  return head + rowStart + filler + rowEnd;
}

std::string SampleBytes(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>(i * 37 + 11);
  return bytes;
}
