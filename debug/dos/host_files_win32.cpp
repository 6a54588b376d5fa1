// Host files under one folder on Windows. The file system looks names up
// without regard to letter case itself. What Windows would read as another
// place or another file is refused before anything is opened: drives and
// alternate data streams (any ":"), absolute, UNC, "\\?\" and "\\.\" paths (a
// leading "\" or "/"), "." and "..", a component ending in a dot or a blank
// (which Windows drops, so "A.TXT." would be "A.TXT"), and Windows' reserved
// device names beyond DOS's own. Every file is checked on its handle once it
// is open: where it really lies (links followed) must be inside the folder,
// so neither a link nor a folder swapped meanwhile leads out of it.
#include <windows.h>

#include <string>
#include <vector>

#include "common/ascii.h"
#include "common/dos_names.h"
#include "dos/host_files.h"

namespace dbg {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

uint16_t codeOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kDosFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return kDosPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kDosTooManyFiles;
    default:
      return kDosAccessDenied;
  }
}

[[noreturn]] void fail(DWORD error) { throw FileError{codeOf(error)}; }

// Names Windows keeps for devices in every folder and with any extension,
// trailing blanks aside ("nul .txt" is NUL too), beyond those DOS had.
bool isWindowsDevice(std::string_view component) {
  std::string base(component.substr(0, component.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = ascii::upper(c);
  if (base == "NUL" || base == "CON" || base == "AUX" || base == "PRN" || base == "CONIN$" ||
      base == "CONOUT$" || base == "CLOCK$")
    return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '0' && base[3] <= '9';
}

// A name as the shared rule takes it apart, with Windows' own refusals of a
// component: a trailing dot or blank (Windows would shorten it into another
// name) and a device standing as a folder.
DosName splitWindowsName(std::string_view name, HostFiles::Reach reach) {
  return splitDosName(name, reach, [](const std::string& part, bool last) {
    if (part.back() == '.' || part.back() == ' ') throw FileError{kDosAccessDenied};
    if (!last && (deviceOf(part) != DosDevice::kNone || isWindowsDevice(part)))
      throw FileError{kDosAccessDenied};
  });
}

// What the last component stands for as a device: DOS's rule, and Windows'
// further names refused.
DosDevice deviceOfLeaf(std::string_view leaf) {
  const DosDevice dos = deviceOf(leaf);
  if (dos != DosDevice::kNone) return dos;
  return isWindowsDevice(leaf) ? DosDevice::kRefused : DosDevice::kNone;
}

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(Handle&& o) noexcept : h_(o.h_) { o.h_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& o) noexcept {
    std::swap(h_, o.h_);
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

 private:
  HANDLE h_;
};

// Where the object open on `h` really lies, "\\?\C:\..." form; empty when
// the system cannot say.
std::string finalPath(HANDLE h) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetFinalPathNameByHandleA(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return dosname::equalIgnoringCase(a, b);
}

// True when `path` lies below `root` (or is `root` itself, with `orRoot`).
bool inside(const std::string& path, const std::string& root, bool orRoot) {
  if (orRoot && sameIgnoringCase(path, root)) return true;
  return path.size() > root.size() + 1 && sameIgnoringCase(path.substr(0, root.size()), root) &&
         (path[root.size()] == '\\' || root.back() == '\\');
}

Handle openFolderHandle(const std::string& path) {
  return Handle(CreateFileA(path.c_str(), FILE_LIST_DIRECTORY | FILE_TRAVERSE, kShareAll, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

BY_HANDLE_FILE_INFORMATION infoOf(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) fail(GetLastError());
  return info;
}

bool isFolder(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool isReadOnly(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// Refuses what a DOS program may not write: no ordinary file, read-only, or
// a file with other names that a write in place would change as well.
void checkWritable(HANDLE h) {
  const BY_HANDLE_FILE_INFORMATION info = infoOf(h);
  if (isFolder(info) || isReadOnly(info) || info.nNumberOfLinks > 1 ||
      GetFileType(h) != FILE_TYPE_DISK)
    throw FileError{kDosAccessDenied};
}

// A name resolved below the root: the folder it lies in (its real path,
// checked to be inside) and the last component in its host spelling.
class Resolution {
 public:
  explicit Resolution(const std::string& root) {
    Handle h = openFolderHandle(root);
    if (!h.valid()) throw FileError{kDosPathNotFound};
    root_ = finalPath(h.get());
    if (root_.empty()) throw FileError{kDosPathNotFound};
  }

  // The folder of `name`, as a real path inside the root; the last
  // component's spelling in `leaf` (lower case for a new file when
  // `forCreate`).
  std::string folderOf(const DosName& name, bool forCreate, std::string& leaf) const {
    std::string folder = root_;
    Handle h = openFolderHandle(folder);
    for (const std::string& part : name.folders) {
      const dosname::Lookup found = dosname::findEntry(reinterpret_cast<intptr_t>(h.get()), part);
      if (found.entry.empty()) throw FileError{kDosPathNotFound};
      h = openFolderHandle(folder + "\\" + found.entry);
      if (!h.valid()) throw FileError{kDosPathNotFound};
      const BY_HANDLE_FILE_INFORMATION info = infoOf(h.get());
      if (!isFolder(info)) throw FileError{kDosPathNotFound};
      // A link among the folders may lead anywhere: where it leads is checked.
      folder = finalPath(h.get());
      if (!inside(folder, root_, false)) throw FileError{kDosAccessDenied};
    }
    const dosname::Lookup found =
        dosname::findEntry(reinterpret_cast<intptr_t>(h.get()), name.leaf);
    if (!found.entry.empty()) {
      leaf = found.entry;
    } else {
      leaf = forCreate ? dosname::lowerCase(name.leaf) : name.leaf;
    }
    return folder;
  }

  // Checks that the object open on `h` (links followed) lies inside the root.
  void checkInside(HANDLE h) const {
    if (!inside(finalPath(h), root_, false)) throw FileError{kDosAccessDenied};
  }

 private:
  std::string root_;
};

class WindowsFile : public HostFile {
 public:
  explicit WindowsFile(Handle h) : h_(std::move(h)) {}

  size_t read(std::span<uint8_t> into) override {
    size_t done = 0;
    while (done < into.size()) {
      DWORD n = 0;
      if (!ReadFile(h_.get(), into.data() + done, static_cast<DWORD>(into.size() - done), &n,
                    nullptr))
        throw FileError{GetLastError() == ERROR_ACCESS_DENIED ? kDosAccessDenied : kDosReadFault};
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  size_t write(std::span<const uint8_t> from) override {
    size_t done = 0;
    while (done < from.size()) {
      DWORD n = 0;
      if (!WriteFile(h_.get(), from.data() + done, static_cast<DWORD>(from.size() - done), &n,
                     nullptr)) {
        if (GetLastError() == ERROR_ACCESS_DENIED) throw FileError{kDosAccessDenied};
        break;  // the disk is full
      }
      if (n == 0) break;
      done += n;
    }
    return done;
  }

  uint32_t seek(int64_t offset, int whence) override {
    const DWORD how = whence == 0 ? FILE_BEGIN : whence == 1 ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER at;
    if (!SetFilePointerEx(h_.get(), distance, &at, how)) throw FileError{kDosInvalidFunction};
    return static_cast<uint32_t>(at.QuadPart);
  }

  void truncate() override {
    if (!SetEndOfFile(h_.get())) throw FileError{kDosAccessDenied};
  }

  HANDLE handle() const { return h_.get(); }

 private:
  Handle h_;
};

// Marks the file open on `h` (with DELETE access) for removal when its last
// handle closes.
void removeOnClose(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition);
}

// Opens `path` (links followed) and checks it: inside the root, an ordinary
// disk file, writable when `forWrite`.
Handle openChecked(const Resolution& r, const std::string& path, DWORD access, bool forWrite) {
  Handle h(CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) fail(GetLastError());
  r.checkInside(h.get());
  const BY_HANDLE_FILE_INFORMATION info = infoOf(h.get());
  if (isFolder(info) || GetFileType(h.get()) != FILE_TYPE_DISK) throw FileError{kDosAccessDenied};
  if (forWrite) checkWritable(h.get());
  return h;
}

// The attributes of the entry `path` itself (a link not followed); none when
// nothing is there.
DWORD entryAttributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }

// A new file beside the old one, moved over it by commit() in one step.
class BesideReplacement : public HostReplacement {
 public:
  BesideReplacement(Handle h, std::string target)
      : file_(std::move(h)), target_(std::move(target)) {}
  ~BesideReplacement() override {
    if (!committed_) removeOnClose(file_.handle());
  }
  size_t write(std::span<const uint8_t> from) override { return file_.write(from); }
  void commit() override {
    if (!FlushFileBuffers(file_.handle())) fail(GetLastError());
    std::wstring name(target_.begin(), target_.end());
    const int n = MultiByteToWideChar(CP_ACP, 0, target_.data(), static_cast<int>(target_.size()),
                                      nullptr, 0);
    name.assign(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, target_.data(), static_cast<int>(target_.size()), name.data(),
                        n);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::copy(name.begin(), name.end(), info->FileName);
    if (!SetFileInformationByHandle(file_.handle(), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())))
      fail(GetLastError());
    committed_ = true;
  }

 private:
  WindowsFile file_;
  std::string target_;
  bool committed_ = false;
};

// The old file written over, where no file can be made beside it: cut to
// what was written at commit().
class InPlaceReplacement : public HostReplacement {
 public:
  explicit InPlaceReplacement(Handle h) : file_(std::move(h)) {}
  size_t write(std::span<const uint8_t> from) override { return file_.write(from); }
  void commit() override { file_.truncate(); }

 private:
  WindowsFile file_;
};

}  // namespace

// Windows ends no program for a file grown too large: such a write fails.
void letFileSizeLimitFailWrites() {}

// Windows has no file-size limit that would cut the output: a full disk, or
// a pipe no one reads, is a failed run like any other.
int outputFailedStatus() { return 1; }

FolderFiles::FolderFiles(std::string root, Resolver resolver)
    : root_(std::move(root)), resolver_(resolver) {}

// Both resolvers walk the name: Windows has no kernel check of its own.
std::unique_ptr<HostFile> FolderFiles::open(std::string_view name, Access access, Reach reach) {
  const DosName dos = splitWindowsName(name, reach);
  const Resolution r(root_);
  std::string leaf;
  const std::string folder = r.folderOf(dos, false, leaf);
  if (const DosDevice device = deviceOfLeaf(dos.leaf); device != DosDevice::kNone)
    return deviceFile(device);
  const std::string path = folder + "\\" + leaf;
  if (entryAttributes(path) == INVALID_FILE_ATTRIBUTES) fail(GetLastError());
  const DWORD rights = access == Access::kRead    ? GENERIC_READ
                       : access == Access::kWrite ? GENERIC_WRITE
                                                  : GENERIC_READ | GENERIC_WRITE;
  return std::make_unique<WindowsFile>(openChecked(r, path, rights, access != Access::kRead));
}

std::unique_ptr<HostFile> FolderFiles::create(std::string_view name, Reach reach) {
  const DosName dos = splitWindowsName(name, reach);
  const Resolution r(root_);
  std::string leaf;
  const std::string folder = r.folderOf(dos, true, leaf);
  if (const DosDevice device = deviceOfLeaf(dos.leaf); device != DosDevice::kNone)
    return deviceFile(device);
  const std::string path = folder + "\\" + leaf;
  // A file that appears between the look and the creation is looked at again.
  for (int tries = 0; tries < 8; ++tries) {
    if (entryAttributes(path) != INVALID_FILE_ATTRIBUTES) {
      Handle h = openChecked(r, path, GENERIC_READ | GENERIC_WRITE, true);
      if (!SetEndOfFile(h.get())) fail(GetLastError());
      return std::make_unique<WindowsFile>(std::move(h));
    }
    Handle h(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (h.valid()) {
      try {
        r.checkInside(h.get());
      } catch (const FileError&) {
        removeOnClose(h.get());
        throw;
      }
      return std::make_unique<WindowsFile>(std::move(h));
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) fail(error);
  }
  throw FileError{kDosAccessDenied};
}

void FolderFiles::remove(std::string_view name, Reach reach) {
  const DosName dos = splitWindowsName(name, reach);
  const Resolution r(root_);
  std::string leaf;
  const std::string folder = r.folderOf(dos, false, leaf);
  if (deviceOfLeaf(dos.leaf) != DosDevice::kNone) throw FileError{kDosAccessDenied};
  // The entry itself, a link not followed, removed through its handle.
  Handle h(CreateFileA((folder + "\\" + leaf).c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.valid()) fail(GetLastError());
  const BY_HANDLE_FILE_INFORMATION info = infoOf(h.get());
  const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link && (isFolder(info) || isReadOnly(info))) throw FileError{kDosAccessDenied};
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(h.get(), FileDispositionInfo, &disposition, sizeof disposition))
    fail(GetLastError());
}

std::unique_ptr<HostReplacement> FolderFiles::replace(std::string_view name, Reach reach) {
  const DosName dos = splitWindowsName(name, reach);
  const Resolution r(root_);
  std::string leaf;
  const std::string folder = r.folderOf(dos, true, leaf);
  if (const DosDevice device = deviceOfLeaf(dos.leaf); device != DosDevice::kNone) {
    return deviceReplacement(device);
  }
  // The file replaced is the one the name leads to: a link inside the folder
  // stays a link.
  std::string target = folder + "\\" + leaf;
  DWORD keep = FILE_ATTRIBUTE_NORMAL;
  const bool exists = entryAttributes(target) != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    Handle old = openChecked(r, target, GENERIC_READ, false);
    const BY_HANDLE_FILE_INFORMATION info = infoOf(old.get());
    if (isReadOnly(info)) throw FileError{kDosAccessDenied};
    target = finalPath(old.get());
    keep = info.dwFileAttributes &
           (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    if (keep == 0) keep = FILE_ATTRIBUTE_NORMAL;
  }
  const size_t slash = target.rfind('\\');
  const std::string besideFolder = target.substr(0, slash);
  const std::string targetLeaf = target.substr(slash + 1);
  DWORD error = ERROR_ACCESS_DENIED;
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    // With its leading dot and two extensions it is no name DOS makes.
    const std::string temp = besideFolder + "\\." + targetLeaf + "." +
                             std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) +
                             ".new";
    Handle h(CreateFileA(temp.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         keep, nullptr));
    if (h.valid()) {
      try {
        r.checkInside(h.get());
      } catch (const FileError&) {
        removeOnClose(h.get());
        throw;
      }
      return std::make_unique<BesideReplacement>(std::move(h), target);
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  // A folder that takes no new file: the old file is written in place, and
  // only when no other name shares it.
  if (exists && error == ERROR_ACCESS_DENIED)
    return std::make_unique<InPlaceReplacement>(openChecked(r, target, GENERIC_WRITE, true));
  fail(error);
}

}  // namespace dbg
