// Files and folders of the host SDK: walking the entries of a folder.
#pragma once

#include <string>
#include <vector>

#include "c4d_string.h"

// Flags of BrowseFiles::Init.
enum : Int32 { BROWSEFILES_CALCSIZE = 1, BROWSEFILES_SUPPRESSCACHING = 2 };

// The entries of a folder, files and folders, in the order of their names.
class BrowseFiles {
 public:
  static BrowseFiles* Alloc();
  static void Free(BrowseFiles*& browse);

  // Starts over on the folder; a folder that cannot be read has no entries.
  void Init(const Filename& directory, Int32 flags);
  // Moves to the next entry; false after the last one.
  Bool GetNext();
  Bool IsDir() const;
  // The current entry's name within the folder.
  Filename GetFilename() const;

 private:
  struct Entry {
    std::string name;
    Bool isDir;
  };
  BrowseFiles() = default;
  friend BrowseFiles* NewBrowseFiles();

  std::vector<Entry> entries_;
  size_t next_ = 0;  // one past the current entry
};
