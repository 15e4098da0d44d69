// A file written beside its target and moved over it only once it is complete: a failed write, a
// full disk or a cancelled export leaves the target as it was and no partial file behind.
#pragma once

#include <ostream>
#include <streambuf>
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
  // The stream to write to, buffered. It never reports a failed write to its writers, so that a
  // library writing into it can always finish and clean up; Failed tells instead.
  std::ostream& Stream() { return stream_; }
  // True once a write or seek of the file failed (a full disk); nothing written later is kept.
  Bool Failed() const { return buffer_.Failed(); }
  // Writes what is buffered, closes the temporary file and moves it over the target. False, with the
  // temporary file removed, when anything failed.
  Bool Commit();

 private:
  // The buffer over the temporary file's descriptor; after the first failure it drops what it gets.
  class FileBuffer : public std::streambuf {
   public:
    FileBuffer();
    void Attach(int fd) { fd_ = fd; }
    Bool Flush();
    Bool Failed() const { return failed_; }

   protected:
    int_type overflow(int_type ch) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios::seekdir from, std::ios::openmode mode) override;
    pos_type seekpos(pos_type position, std::ios::openmode mode) override;

   private:
    std::vector<char> bytes_;
    int fd_ = -1;
    Bool failed_ = false;
  };

  void Discard();

  std::string target_;
  std::string temporary_;
  FileBuffer buffer_;
  std::ostream stream_{&buffer_};
  int fd_ = -1;
};
