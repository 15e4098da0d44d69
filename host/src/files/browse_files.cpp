// The entries of a folder as the host's file browser lists them.
#include <algorithm>
#include <filesystem>
#include <new>

#include "c4d_file.h"
#include "c4d_memory.h"

// Lists a folder for the host's file browser. Init reads each entry's name and folder flag, sorts
// the entries by name and rewinds a cursor. Each GetNext moves the cursor one entry on, and IsDir
// and GetFilename describe the entry it last reached. A BrowseFiles lives in host memory: Alloc
// places one there, and Free destroys and releases it.
BrowseFiles* NewBrowseFiles() {
  void* memory = hostmem::Allocate(static_cast<Int>(sizeof(BrowseFiles)), true);
  return memory ? ::new (memory) BrowseFiles() : nullptr;
}

BrowseFiles* BrowseFiles::Alloc() {
  return NewBrowseFiles();
}

void BrowseFiles::Free(BrowseFiles*& browse) {
  if (!browse) return;
  browse->~BrowseFiles();
  hostmem::Release(browse);
  browse = nullptr;
}

void BrowseFiles::Init(const Filename& directory, Int32 /*flags*/) {
  entries_.clear();
  next_ = 0;
  std::error_code error;
  std::filesystem::directory_iterator it(directory.GetString().GetStdString(), error);
  // A read error, whether from the iterator or from is_directory, ends the listing but keeps the
  // entries gathered so far.
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error))
    entries_.push_back({it->path().filename().string(), it->is_directory(error)});
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

Bool BrowseFiles::GetNext() {
  // next_ is one past the entry being described, so 0 means no entry yet; IsDir then answers false
  // and GetFilename an empty Filename.
  if (next_ >= entries_.size()) return false;
  ++next_;
  return true;
}

Bool BrowseFiles::IsDir() const {
  return next_ > 0 && entries_[next_ - 1].isDir;
}

Filename BrowseFiles::GetFilename() const {
  return next_ > 0 ? Filename(String(entries_[next_ - 1].name)) : Filename();
}
