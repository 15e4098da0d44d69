// A file written beside its target and moved over it only once it is complete: a failed write, a
// full disk or a cancelled export leaves the target as it was and no partial file behind.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "c4d.h"

class ReplacingFile {
 public:
  explicit ReplacingFile(std::string target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Creates the temporary file beside the target; false when the folder does not allow it.
  Bool Open();
  // The stream to write to (binary, with a large buffer); valid after a successful Open.
  std::ostream& Stream() { return stream_; }
  // Flushes and closes the temporary file and moves it over the target. False, with the temporary
  // file removed, when anything written or the move failed.
  Bool Commit();

 private:
  void Discard();

  std::string target_;
  std::string temporary_;
  std::vector<char> buffer_;
  std::ofstream stream_;
  Bool created_ = false;
};
