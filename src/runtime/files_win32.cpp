// The file services on Windows. Descriptors are the C run-time's, over
// handles opened with the share modes a DOS program would expect: others may
// read a file while it is open, and a replacement being written can be
// neither removed nor renamed by another run.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/errors.h"
#include "runtime/file_host.h"
#include "runtime/host_errors.h"
#include "runtime/signals.h"
#include "runtime/win32_host.h"

namespace hexweld::host {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::string parentOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    // "C:NAME" lies in the current folder of drive C.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return ".";
  }
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of("\\/");
  if (slash == std::string::npos && path.size() >= 2 && path[1] == ':') return path.substr(2);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir == ".") return name;
  if (isSeparator(dir.back()) || dir.back() == ':') return dir + name;
  return dir + "\\" + name;
}

DWORD attributesOf(const std::string& path) { return GetFileAttributesA(path.c_str()); }

bool isFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isReparsePoint(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A missing name is a missing file only when its folder exists.
DWORD refineMissing(const std::string& path, DWORD err) {
  if (err != ERROR_FILE_NOT_FOUND) return err;
  if (!isFolder(attributesOf(parentOf(path)))) return ERROR_PATH_NOT_FOUND;
  return err;
}

// DOS's read-only attribute refuses writing and deleting.
void refuseReadOnly(const std::string& path) {
  DWORD a = attributesOf(path);
  if (a != INVALID_FILE_ATTRIBUTES && !isFolder(a) && (a & FILE_ATTRIBUTE_READONLY) != 0)
    raiseHostError(HostOp::kOpenOutput, ERROR_ACCESS_DENIED);
}

HANDLE createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};  // never inherited by a program started
  return CreateFileA(path.c_str(), access, share, &sa, disposition, flags, nullptr);
}

FileId idOfHandle(HANDLE h, bool& ok) {
  BY_HANDLE_FILE_INFORMATION info;
  ok = GetFileInformationByHandle(h, &info) != 0;
  if (!ok) return {};
  return {info.dwVolumeSerialNumber,
          (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

int descriptorOf(HANDLE handle, bool forWriting) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                           _O_BINARY | (forWriting ? _O_WRONLY : _O_RDONLY));
  if (fd < 0) {
    CloseHandle(handle);
    raiseHostError(forWriting ? HostOp::kOpenOutput : HostOp::kOpenInput,
                   ERROR_TOO_MANY_OPEN_FILES);
  }
  return fd;
}

std::wstring wide(std::string_view name) {
  if (name.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), w.data(), n);
  return w;
}

bool isDevicePath(std::string_view path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '.' &&
      isSeparator(path[3]))
    return true;
  auto slash = path.find_last_of("\\/:");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // The extension and trailing blanks do not matter to Windows: "nul.txt" and
  // "NUL " are NUL too.
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string upper(base);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "NUL" || upper == "CON" || upper == "AUX" || upper == "PRN" || upper == "CONIN$" ||
      upper == "CONOUT$")
    return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

int openRead(const std::string& path) {
  if (isFolder(attributesOf(path))) raiseHostError(HostOp::kOpenInput, ERROR_ACCESS_DENIED);
  HANDLE h = createFile(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE)
    raiseHostError(HostOp::kOpenInput, refineMissing(path, GetLastError()));
  return descriptorOf(h, false);
}

int openWrite(const std::string& path, Links links) {
  refuseReadOnly(path);
  DWORD disposition = CREATE_ALWAYS;
  if (links == Links::kRefuse) {
    // A left-over entry under this name is replaced, never written in place:
    // it may be a link to a file elsewhere. Only a file made here and now is
    // written.
    DWORD a = attributesOf(path);
    if (isReparsePoint(a)) raiseHostError(HostOp::kOpenOutput, ERROR_CANT_ACCESS_FILE);
    if (a != INVALID_FILE_ATTRIBUTES && !isFolder(a) && !DeleteFileA(path.c_str()))
      raiseHostError(HostOp::kOpenOutput, GetLastError());
    disposition = CREATE_NEW;
  }
  HANDLE h = createFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, disposition);
  if (h == INVALID_HANDLE_VALUE) raiseHostError(HostOp::kOpenOutput, GetLastError());
  return descriptorOf(h, true);
}

bool isLink(const std::string& path) { return isReparsePoint(attributesOf(path)); }

std::string realTarget(const std::string& path) {
  if (!isLink(path)) return path;
  HANDLE h = createFile(path, 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (h == INVALID_HANDLE_VALUE) return path;  // a dangling link: the name is replaced
  char buf[MAX_PATH * 4];
  DWORD n = GetFinalPathNameByHandleA(h, buf, sizeof buf, FILE_NAME_NORMALIZED);
  CloseHandle(h);
  if (n == 0 || n >= sizeof buf) raiseHostError(HostOp::kOpenOutput, GetLastError());
  return std::string(buf, n);
}

namespace {

constexpr std::string_view kBesideMark = ".hexweld-";
constexpr std::size_t kBesideSuffix = 6;

std::string besideName(const std::string& target) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device random;
  std::string name = joined(parentOf(target), "." + baseOf(target) + std::string(kBesideMark));
  for (std::size_t i = 0; i < kBesideSuffix; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         CompareStringOrdinal(wide(a).c_str(), -1, wide(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Removes replacements of `target` that a run ended by force left behind. A
// replacement being written is open without sharing its removal, so only a
// file nobody holds goes.
void removeLeftOvers(const std::string& target) {
  const std::string dir = parentOf(target);
  const std::string lead = "." + baseOf(target) + std::string(kBesideMark);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(joined(dir, lead + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    std::string_view entry(found.cFileName);
    if (entry.size() == lead.size() + kBesideSuffix &&
        equalIgnoringCase(entry.substr(0, lead.size()), lead) &&
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
      names.emplace_back(entry);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  for (const std::string& name : names) DeleteFileA(joined(dir, name).c_str());
}

// Renames the file open on `h` to `path`, over a file there.
bool renameOpen(HANDLE h, const std::string& path, DWORD& err) {
  std::wstring name = wide(path);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  if (SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())))
    return true;
  err = GetLastError();
  return false;
}

// The full path of `path`: a rename by handle takes no relative name.
std::string fullPath(const std::string& path) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return path;
  return std::string(buf, n);
}

}  // namespace

Replacement openBeside(const std::string& path) {
  std::string target = realTarget(path);
  // A device (NUL, CON, a printer port, a pipe) is written where it is.
  if (isDevicePath(target)) {
    HANDLE h = createFile(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) raiseHostError(HostOp::kOpenOutput, GetLastError());
    return {descriptorOf(h, true), std::string(), target, true, false};
  }
  DWORD a = attributesOf(target);
  if (isFolder(a)) raiseHostError(HostOp::kOpenOutput, ERROR_ACCESS_DENIED);
  if (a != INVALID_FILE_ATTRIBUTES) {
    refuseReadOnly(target);
    // Refused now, not after the loader is written: a file another program
    // holds without sharing, or one this user may not write.
    HANDLE probe = createFile(target, GENERIC_WRITE, kShareAll, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE) raiseHostError(HostOp::kOpenOutput, GetLastError());
    CloseHandle(probe);
  } else if (DWORD err = GetLastError(); err != ERROR_FILE_NOT_FOUND) {
    raiseHostError(HostOp::kOpenOutput, err);
  }
  removeLeftOvers(target);
  Replacement r{-1, std::string(), fullPath(target), false, false};
  for (int attempt = 0;; ++attempt) {
    r.tempPath = fullPath(besideName(target));
    HANDLE h = createFile(r.tempPath, GENERIC_WRITE | DELETE, FILE_SHARE_READ, CREATE_NEW,
                          FILE_ATTRIBUTE_HIDDEN);
    if (h != INVALID_HANDLE_VALUE) {
      noteHalfWritten(r.tempPath);
      r.fd = descriptorOf(h, true);
      return r;
    }
    DWORD err = GetLastError();
    if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt == 20)
      raiseHostError(HostOp::kOpenOutput, err);
  }
}

void commitBeside(Replacement& r) {
  if (r.inPlace) return;
  HANDLE h = handleOf(r.fd);
  // The replacement takes the old file's attributes (a new one plain ones),
  // and everything written is on the disk before the name moves.
  DWORD old = attributesOf(r.targetPath);
  DWORD keep = old == INVALID_FILE_ATTRIBUTES
                   ? FILE_ATTRIBUTE_NORMAL
                   : old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = keep == 0 ? FILE_ATTRIBUTE_NORMAL : keep;
  SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
  if (!FlushFileBuffers(h)) raiseHostError(HostOp::kWrite, GetLastError());
  DWORD err = 0;
  if (!renameOpen(h, r.targetPath, err)) raiseHostError(HostOp::kRename, err);
  noteHalfWritten(std::string());
  r.tempPath.clear();
}

void discardBeside(const Replacement& r) {
  if (!r.tempPath.empty()) DeleteFileA(r.tempPath.c_str());
  noteHalfWritten(std::string());
}

std::size_t readSome(int fd, char* buffer, std::size_t size) {
  DWORD n = 0;
  DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
  if (ReadFile(handleOf(fd), buffer, want, &n, nullptr)) return n;
  DWORD err = GetLastError();
  if (err == ERROR_BROKEN_PIPE || err == ERROR_HANDLE_EOF) return 0;  // the writer is gone
  raiseHostError(HostOp::kRead, err);
}

void writeAll(int fd, std::string_view bytes) {
  HANDLE h = handleOf(fd);
  while (!bytes.empty()) {
    DWORD want = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD n = 0;
    if (!WriteFile(h, bytes.data(), want, &n, nullptr))
      raiseHostError(HostOp::kWrite, GetLastError());
    if (n == 0) raiseHostError(HostOp::kWrite, ERROR_DISK_FULL);  // a write that did not complete
    bytes.remove_prefix(n);
  }
}

void closeFile(int fd) {
  // The descriptor and its handle are released whatever close reports.
  if (_close(fd) != 0) raiseHostError(HostOp::kWrite, ERROR_WRITE_FAULT);
}

FileId idOf(int fd) {
  bool ok = false;
  FileId id = idOfHandle(handleOf(fd), ok);
  // A device or a pipe has no file number: its handle stands for it.
  if (!ok) return {0, reinterpret_cast<unsigned long long>(handleOf(fd))};
  return id;
}

std::optional<FileId> idOfPath(const std::string& path, Links links) {
  if (isDevicePath(path)) return std::nullopt;
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links == Links::kRefuse) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE h = createFile(path, 0, kShareAll, OPEN_EXISTING, flags);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  bool ok = false;
  FileId id = idOfHandle(h, ok);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return id;
}

std::optional<long long> lengthOf(const std::string& path) {
  if (isFolder(attributesOf(path))) raiseHostError(HostOp::kOpenInput, ERROR_ACCESS_DENIED);
  HANDLE h = createFile(path, GENERIC_READ, kShareAll, OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD err = refineMissing(path, GetLastError());
    if (err == ERROR_FILE_NOT_FOUND) return std::nullopt;
    raiseHostError(HostOp::kOpenInput, err);
  }
  LARGE_INTEGER size{};
  bool sized = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &size);
  CloseHandle(h);
  return sized ? static_cast<long long>(size.QuadPart) : 0;  // a device holds nothing yet
}

void removeFile(const std::string& path, ReadOnly readOnly) {
  DWORD a = attributesOf(path);
  if (a == INVALID_FILE_ATTRIBUTES)
    raiseHostError(HostOp::kDelete, refineMissing(path, GetLastError()));
  if (isFolder(a) && !isReparsePoint(a)) raiseHostError(HostOp::kDelete, ERROR_ACCESS_DENIED);
  if ((a & FILE_ATTRIBUTE_READONLY) != 0) {
    if (readOnly == ReadOnly::kRefuse) raiseHostError(HostOp::kDelete, ERROR_ACCESS_DENIED);
    SetFileAttributesA(path.c_str(), a & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  }
  // A link to a folder is removed as the folder entry it is.
  BOOL removed = isFolder(a) ? RemoveDirectoryA(path.c_str()) : DeleteFileA(path.c_str());
  if (!removed) raiseHostError(HostOp::kDelete, refineMissing(path, GetLastError()));
}

}  // namespace hexweld::host
