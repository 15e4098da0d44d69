// Reads a text file line by line. A line ends at a line feed; a carriage return in front of the line
// feed goes with it. The file is read through one buffer of its own, and a line that lies in the
// buffer is handed out where it lies.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "c4d.h"

class LineReader {
 public:
  // The file is read in blocks of this size (large blocks: few calls into the system).
  static constexpr size_t kBufferBytes = 1 << 20;
  // Lines longer than this keep their first kMaxLineBytes bytes; the rest is passed over.
  static constexpr size_t kMaxLineBytes = 1 << 20;

  LineReader() = default;
  ~LineReader() { Close(); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the file for reading (other processes keep every access to it); false when it does not open
  // or is no regular file.
  Bool Open(const Char* path);
  // The next line without its line break, valid until the next call; false when the end of the file
  // had been reached before the call. A file that ends with a line break thus yields a last, empty
  // line, and an empty file one empty line.
  Bool ReadLine(std::string_view& line);
  // The number of lines ReadLine gives over the whole file (its line feeds and one), told from the
  // file's first block without reading further: exact when the file fits in the block, otherwise the
  // block's lines scaled to the file's size with a small margin. Call it before the first ReadLine.
  Int64 ExpectedLines();
  // The size of the file in bytes.
  Float64 GetFileSize();
  void Close();

 private:
  Bool Refill();

  std::FILE* file_ = nullptr;
  Char* buffer_ = nullptr;
  size_t begin_ = 0;  // unread bytes of the buffer: begin_ to end_
  size_t end_ = 0;
  Bool atEnd_ = false;  // the last line read ended at the end of the file
  std::string long_;    // a line that crosses the end of the buffer
};
