#pragma once
// Files as the agent uses them: exclusive opens ("no sharing"), appends,
// whole-file replacement by rename, and the small set of directory calls.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class File {
 public:
  // kAppend writes every text whole at the end of the file, whoever else
  // appends, and takes no "no sharing" lock: appends cannot tear each other,
  // and a caller that must keep writers apart keeps its own lock.
  enum class Access { kRead, kWrite, kReadWrite, kAppend };
  enum class Disposition {
    kOpenExisting,  // fail when the file does not exist
    kCreateAlways,  // create, or truncate an existing file
    kOpenAlways,    // open, or create when missing
  };
  enum class Share { kExclusive, kShared };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Exclusive opens fail with kErrSharingViolation while another exclusive
  // handle, in this or another process, holds the file.
  bool Open(const std::string& path, Access access, Disposition disposition,
            Share share = Share::kExclusive);
  bool IsOpen() const { return handle_ >= 0; }
  void Close();

  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Writes all of the text at the end of the file or none of it: a write cut
  // short (a full disk) is taken back, and the next write goes where the
  // text would have started, so no broken element or gap stays behind.
  bool AppendWhole(const std::string& text);
  // Reads up to size bytes; *read is what arrived (0 at end of file).
  bool Read(void* data, size_t size, size_t* read);
  // Moves to the end and gives the offset there, which is the file's size:
  // one system call where Size and a seek would make two. -1 on failure.
  int64_t SeekToEnd();
  bool SeekTo(int64_t offset);
  int64_t Size() const;
  bool Truncate(int64_t length = 0);
  // The content, and what reading it back needs (its size), reach the disk;
  // the file's times may follow later.
  bool Flush();
  // Writes the content out to the disk and waits for that, but neither for
  // the disk's own cache nor for the file system's journal. A journaling
  // file system empties the disk's cache before it records a later rename,
  // so the rename never lands without this content. Flush where the system
  // offers nothing cheaper.
  bool WriteOut();
  const std::string& Path() const { return path_; }

 private:
  // A descriptor or a system handle, whichever the platform opens; -1 when
  // closed (the value of an invalid handle on Windows too).
  intptr_t handle_ = -1;
  std::string path_;
};

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates one directory level; true when it exists afterwards.
bool CreateDirectory(const std::string& path);
// Creates every missing level of the path.
bool CreateDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
// Renames from over to in one atomic step, replacing an existing target.
bool ReplaceFile(const std::string& from, const std::string& to);
// Marks a file hidden where the platform has such an attribute.
bool SetHiddenAttribute(const std::string& path);
// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string* content);
// Writes a file beside the target and renames it over, so readers see the
// old or the new content, never a torn one.
enum class Durability {
  // The new content and the rename are on the disk when the call returns.
  kDurable,
  // The new content is written out before it replaces the old (WriteOut),
  // and nothing waits for the disk's cache or the journal: a crash may undo
  // the rename, and the file then holds its old content, whole.
  kContentFirst,
  // Nothing waits for the disk: a crash may leave an empty file.
  kAtomicOnly,
};
bool WriteFileAtomically(const std::string& path, const std::string& content,
                         Durability durability = Durability::kDurable);
int64_t FileSize(const std::string& path);

}  // namespace platform
