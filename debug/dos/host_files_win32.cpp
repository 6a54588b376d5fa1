// Host files under one folder on Windows. The file system looks names up
// without regard to letter case itself; what Windows would read as another
// place or another file is refused before anything is opened: drives and
// alternate data streams (any ":"), absolute, UNC and device paths (a leading
// "\" or "/"), "." and "..", a trailing dot or blank (which Windows drops, so
// "A.TXT." would be "A.TXT"), and the reserved device names. Where an opened
// file really lies is checked on its handle, so a link cannot lead out of the
// folder.
#include <windows.h>

#include <string>
#include <vector>

#include "common/ascii.h"
#include "dos/host_files.h"

namespace dbg {
namespace {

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

// The reserved names of DOS and Windows, which stand for devices in every
// folder and with any extension: "nul.txt" is NUL.
bool isDeviceName(std::string_view part) {
  std::string base(part.substr(0, part.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char& c : base) c = ascii::upper(c);
  if (base == "NUL" || base == "CON" || base == "AUX" || base == "PRN" || base == "CONIN$" ||
      base == "CONOUT$" || base == "CLOCK$")
    return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '0' && base[3] <= '9';
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool isFolder(DWORD a) {
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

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

// The final path of the folder or file at `path` (links followed).
std::string finalPathOf(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string p = finalPath(h);
  CloseHandle(h);
  return p;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii::lower(a[i]) != ascii::lower(b[i])) return false;
  return true;
}

// True when `path` is `root` itself (with `orRoot`) or lies below it.
bool inside(const std::string& path, const std::string& root, bool orRoot) {
  if (orRoot && sameIgnoringCase(path, root)) return true;
  return path.size() > root.size() + 1 && sameIgnoringCase(path.substr(0, root.size()), root) &&
         (path[root.size()] == '\\' || root.back() == '\\');
}

class WindowsFile : public HostFile {
 public:
  explicit WindowsFile(HANDLE h) : h_(h) {}
  ~WindowsFile() override { CloseHandle(h_); }
  WindowsFile(const WindowsFile&) = delete;
  WindowsFile& operator=(const WindowsFile&) = delete;

  size_t read(std::span<uint8_t> into) override {
    size_t done = 0;
    while (done < into.size()) {
      DWORD n = 0;
      if (!ReadFile(h_, into.data() + done, static_cast<DWORD>(into.size() - done), &n, nullptr))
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
      if (!WriteFile(h_, from.data() + done, static_cast<DWORD>(from.size() - done), &n, nullptr)) {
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
    if (!SetFilePointerEx(h_, distance, &at, how)) throw FileError{kDosInvalidFunction};
    return static_cast<uint32_t>(at.QuadPart);
  }

  void truncate() override {
    if (!SetEndOfFile(h_)) throw FileError{kDosAccessDenied};
  }

 private:
  HANDLE h_;
};

}  // namespace

FolderFiles::FolderFiles(std::string root) : root_(std::move(root)) {}

std::string FolderFiles::hostPath(std::string_view name, Reach reach, bool forCreate) const {
  if (name.empty()) throw FileError{kDosFileNotFound};
  if (name.front() == '\\' || name.front() == '/') throw FileError{kDosAccessDenied};
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (c == '\\' || c == '/') {
      parts.emplace_back();
      continue;
    }
    const auto u = static_cast<unsigned char>(c);
    // A drive ("C:") or a stream ("NAME:DATA") names another place.
    if (c == ':') throw FileError{kDosAccessDenied};
    if (u < 32 || u == 127 || std::string_view("\"+,;<=>[]|*?").find(c) != std::string_view::npos)
      throw FileError{kDosPathNotFound};
    parts.back() += c;
  }
  if (reach == Reach::kFolder && parts.size() > 1) throw FileError{kDosAccessDenied};
  std::string path = root_;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string part = parts[i];
    const bool last = i + 1 == parts.size();
    if (part.empty()) throw FileError{last ? kDosFileNotFound : kDosPathNotFound};
    if (part == "." || part == ".." || part.back() == '.' || part.back() == ' ' ||
        isDeviceName(part))
      throw FileError{kDosAccessDenied};
    const std::string next = path + "\\" + part;
    const DWORD a = attributesOf(next);
    if (!last && !isFolder(a)) throw FileError{kDosPathNotFound};
    if (last && a == INVALID_FILE_ATTRIBUTES && forCreate) {
      for (char& c : part) c = ascii::lower(c);
    }
    path += "\\" + part;
  }
  // Where the name really leads must lie inside the folder.
  const std::string root = finalPathOf(root_);
  if (root.empty()) throw FileError{kDosPathNotFound};
  if (attributesOf(path) != INVALID_FILE_ATTRIBUTES) {
    const std::string real = finalPathOf(path);
    if (real.empty() || !inside(real, root, false)) throw FileError{kDosAccessDenied};
    return real;
  }
  const size_t slash = path.rfind('\\');
  const std::string parent = finalPathOf(path.substr(0, slash));
  if (parent.empty()) throw FileError{kDosPathNotFound};
  if (!inside(parent, root, true)) throw FileError{kDosAccessDenied};
  return parent + path.substr(slash);
}

namespace {

// Opens a checked path; only plain disk files are files to a DOS program, and
// the file opened must still lie where the check found it.
std::unique_ptr<HostFile> openPath(const std::string& path, DWORD access, DWORD disposition) {
  // DOS's read-only attribute refuses writing, whoever asks.
  const DWORD a = attributesOf(path);
  if ((access & GENERIC_WRITE) != 0 && a != INVALID_FILE_ATTRIBUTES &&
      (a & FILE_ATTRIBUTE_READONLY) != 0)
    throw FileError{kDosAccessDenied};
  HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw FileError{codeOf(GetLastError())};
  BY_HANDLE_FILE_INFORMATION info;
  const bool plain = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                     (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!plain || !sameIgnoringCase(finalPath(h), path)) {
    CloseHandle(h);
    throw FileError{kDosAccessDenied};
  }
  return std::make_unique<WindowsFile>(h);
}

}  // namespace

std::unique_ptr<HostFile> FolderFiles::open(std::string_view name, Access access, Reach reach) {
  const DWORD rights = access == Access::kRead    ? GENERIC_READ
                       : access == Access::kWrite ? GENERIC_WRITE
                                                  : GENERIC_READ | GENERIC_WRITE;
  return openPath(hostPath(name, reach, false), rights, OPEN_EXISTING);
}

std::unique_ptr<HostFile> FolderFiles::create(std::string_view name, Reach reach) {
  return openPath(hostPath(name, reach, true), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
}

void FolderFiles::remove(std::string_view name, Reach reach) {
  const std::string path = hostPath(name, reach, false);
  const DWORD a = attributesOf(path);
  if (a == INVALID_FILE_ATTRIBUTES) throw FileError{codeOf(GetLastError())};
  if (isFolder(a) || (a & FILE_ATTRIBUTE_READONLY) != 0) throw FileError{kDosAccessDenied};
  if (!DeleteFileA(path.c_str())) throw FileError{codeOf(GetLastError())};
}

}  // namespace dbg
