#include "sources/report_row_batch.h"

namespace {
// Large enough that the write calls cost little beside the rows, small
// enough to stay in the processor's cache.
constexpr size_t kBatchBytes = 64 * 1024;
}  // namespace

void ReportRowBatch::AbandonLine() { text_.resize(lineEnds_.empty() ? 0 : lineEnds_.back()); }

bool ReportRowBatch::EndLine() {
  if (failed_) return false;
  lineEnds_.push_back(text_.size());
  return text_.size() < kBatchBytes || Flush();
}

bool ReportRowBatch::Flush() {
  AbandonLine();
  if (failed_) return false;
  if (text_.empty()) return true;
  if (!file_.AppendWhole(text_)) {
    size_t start = 0;
    for (size_t end : lineEnds_) {
      if (!file_.AppendWhole(text_.substr(start, end - start))) {
        failed_ = true;
        break;
      }
      start = end;
    }
  }
  text_.clear();
  lineEnds_.clear();
  return !failed_;
}
