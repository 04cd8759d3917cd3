#pragma once
// Whole row lines gathered for the report file and appended a batch at a
// time: one write for many rows instead of a seek, a size and a write per
// row. Memory stays bounded by the batch, whatever the number of rows.
#include <string>
#include <vector>

#include "platform/file.h"

class ReportRowBatch {
 public:
  explicit ReportRowBatch(platform::File& file) : file_(file) {}
  ReportRowBatch(const ReportRowBatch&) = delete;
  ReportRowBatch& operator=(const ReportRowBatch&) = delete;

  // The text a line is built onto; a line counts once EndLine is called.
  std::string* BeginLine() { return &text_; }
  // Drops what was built since the last whole line.
  void AbandonLine();
  // False once a write has failed; no later line is written then.
  bool EndLine();
  // Writes the whole lines held. A batch the file refuses (a full disk) is
  // written again line by line, so exactly the lines before the first one
  // that does not fit stay in the report, as if each had been written alone.
  bool Flush();

 private:
  platform::File& file_;
  std::string text_;
  std::vector<size_t> lineEnds_;
  bool failed_ = false;
};
