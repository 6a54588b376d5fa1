// What the destination is and what it keeps: only a regular file is replaced
// (beside it, then renamed); a device, a pipe or a link chain ending at one is
// written in place as any program's output would be, a socket is refused.
// A replaced file keeps its mode (or gets the one the umask gives a new
// file), and its owner and group when run as root. The temporary files are
// the run's own whatever the umask.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include "case_name.h"
#include "fault_support.h"

namespace {

using fault::World;
namespace fs = std::filesystem;

const std::string kLoader = fault::expectedLoader(fault::kSourceHex);

enum class Node { kFifoWithReader, kFifoWithoutReader, kSocket, kNullDevice, kFullDevice };

struct NodeCase {
  const char* name;
  Node node;
  int links;   // links in the chain from out.bas to the node
  int status;  // of the run
  int code;    // trapped, -1 for none
  bool gotLoader;
};

// Makes the node at `p`; an empty string or why not.
std::string makeNode(const fs::path& p, Node node) {
  switch (node) {
    case Node::kFifoWithReader:
    case Node::kFifoWithoutReader:
      return mkfifo(p.c_str(), 0644) == 0 ? "" : "mkfifo failed";
    case Node::kSocket: {
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      if (p.string().size() >= sizeof addr.sun_path) return "socket path too long";
      std::strcpy(addr.sun_path, p.c_str());
      int rc = bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      close(s);
      return rc == 0 ? "" : "bind failed";
    }
    case Node::kNullDevice:
    case Node::kFullDevice:
      // A device node of the test's own (as /dev/null, /dev/full), so that a
      // rename over it would only spoil the test folder.
      if (geteuid() != 0) return "making device nodes needs root";
      return mknod(p.c_str(), S_IFCHR | 0666, makedev(1, node == Node::kNullDevice ? 3 : 7)) == 0
                 ? ""
                 : "mknod not permitted here";
  }
  return "unknown node";
}

class DestinationNode : public ::testing::TestWithParam<NodeCase> {};

TEST_P(DestinationNode, IsWrittenInPlaceAndNeverReplaced) {
  const NodeCase c = GetParam();
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  const fs::path node = w.root() / "node";
  if (std::string why = makeNode(node, c.node); !why.empty()) GTEST_SKIP() << why;
  fs::path head = node;
  for (int i = c.links; i > 0; --i) {
    const fs::path link = i == 1 ? w.work() / "out.bas" : w.root() / ("link" + std::to_string(i));
    fs::create_symlink(head, link);
    head = link;
  }
  if (c.links == 0) fs::rename(node, w.work() / "out.bas");
  const fs::path target = c.links == 0 ? w.work() / "out.bas" : node;
  struct stat before;
  ASSERT_EQ(lstat(target.c_str(), &before), 0);

  // The reading end of the pipe, open before the run starts; what the run
  // writes waits in the pipe (far less than it holds).
  int reader = -1;
  if (c.node == Node::kFifoWithReader) {
    reader = open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
  }

  const auto r = w.hexweld({"prog", "out"}, "y");

  std::string got;
  if (reader >= 0) {
    char buf[4096];
    for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
      got.append(buf, static_cast<size_t>(n));
    close(reader);
  }
  EXPECT_EQ(r.status, c.status) << r.out;
  EXPECT_EQ(fault::trappedCode(r.out), c.code) << r.out;
  if (c.gotLoader) {
    EXPECT_EQ(got, kLoader);
  }
  // The node is still there, the same node, and so is every link.
  struct stat after;
  ASSERT_EQ(lstat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
  if (c.links > 0) {
    EXPECT_TRUE(fs::is_symlink(w.work() / "out.bas"));
  }
  // Nothing beside it either.
  EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, DestinationNode,
    ::testing::Values(NodeCase{"FifoWithReader", Node::kFifoWithReader, 0, 0, -1, true},
                      NodeCase{"LinkToFifoWithReader", Node::kFifoWithReader, 1, 0, -1, true},
                      // Fails at once (no wait for a reader); the device is
                      // "not ready".
                      NodeCase{"FifoWithoutReader", Node::kFifoWithoutReader, 0, 1, 71, false},
                      NodeCase{"Socket", Node::kSocket, 0, 1, 75, false},
                      NodeCase{"LinkToSocket", Node::kSocket, 1, 1, 75, false},
                      NodeCase{"NullDevice", Node::kNullDevice, 0, 0, -1, false},
                      NodeCase{"LinkChainToNullDevice", Node::kNullDevice, 3, 0, -1, false},
                      NodeCase{"FullDevice", Node::kFullDevice, 0, 1, 61, false},
                      NodeCase{"LinkChainToFullDevice", Node::kFullDevice, 2, 1, 61, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The system's own /dev/null and /dev/full through a link: written, never
// renamed over (that would break the machine when run as root).
TEST(DestinationNode, SystemDevicesThroughALinkStayDevices) {
  // As root a fault here would replace the system's own node; the nodes that
  // the test above makes in its folder show the same as root, harmlessly.
  if (geteuid() == 0) GTEST_SKIP() << "as root only the test's own device nodes are written";
  for (const char* device : {"/dev/null", "/dev/full"}) {
    SCOPED_TRACE(device);
    struct stat before;
    if (stat(device, &before) != 0 || !S_ISCHR(before.st_mode)) GTEST_SKIP() << "no " << device;
    World w;
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    fs::create_symlink(device, w.work() / "out.bas");
    const auto r = w.hexweld({"prog", "out"}, "y");
    const bool full = std::string(device) == "/dev/full";
    EXPECT_EQ(r.status, full ? 1 : 0) << r.out;
    EXPECT_EQ(fault::trappedCode(r.out), full ? 61 : -1) << r.out;
    struct stat after;
    ASSERT_EQ(stat(device, &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

struct UmaskCase {
  const char* mask;
  bool oldDest;       // out.bas exists before, with mode 0640
  unsigned destMode;  // after the run
};

class Umask : public ::testing::TestWithParam<UmaskCase> {};

// Whatever the umask, the temporary files can be written and are deleted (a
// listing the interpreter makes read-only too); the loader gets the mode a
// new file gets under that umask, or keeps the old file's.
TEST_P(Umask, LeavesNoTemporaryFileAndGivesTheDestinationItsMode) {
  const UmaskCase c = GetParam();
  for (bool viaInterpreter : {false, true}) {
    SCOPED_TRACE(viaInterpreter ? "listing made by COMSPEC" : "built-in interpreter");
    World w;
    blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
    if (c.oldDest) {
      blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
      fs::permissions(w.work() / "out.bas", static_cast<fs::perms>(0640));
    }
    if (viaInterpreter) {
      // An interpreter that does the redirections itself, under the umask.
      blackbox::writeFile(w.bin() / "interp",
                          "#!/bin/sh\nexec debug < '$!temp!$.a2h' > '!$temp$!.a2h'\n");
      fs::permissions(w.bin() / "interp", fs::perms::all);
      w.setEnv("COMSPEC", (w.bin() / "interp").string());
    }
    fault::Running run(w, {"prog", "out"}, "y", std::string("umask ") + c.mask + ";");
    ASSERT_EQ(run.wait(), 0) << run.output();
    EXPECT_EQ(blackbox::readFile(w.work() / "out.bas"), kLoader);
    struct stat st;
    ASSERT_EQ(stat((w.work() / "out.bas").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.destMode) << std::oct << (st.st_mode & 0777);
    EXPECT_EQ(blackbox::listDir(w.work()), (std::vector<std::string>{"out.bas", "prog.asm"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    AnyMask, Umask,
    ::testing::Values(UmaskCase{"0222", false, 0444}, UmaskCase{"0277", false, 0400},
                      UmaskCase{"0077", false, 0600}, UmaskCase{"0000", false, 0666},
                      UmaskCase{"0277", true, 0640}, UmaskCase{"0000", true, 0640}),
    [](const auto& info) {
      return testtext::caseName(std::string("umask ") + info.param.mask +
                                    (info.param.oldDest ? " over an old file" : " new file"),
                                info.index);
    });

// Run as root, a replaced file of another user keeps its owner and group (and
// its mode), so its owner can still read it.
TEST(ReplacedAsRoot, KeepsOwnerGroupAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: only root can replace another user's file";
  World w;
  blackbox::writeFile(w.work() / "prog.asm", fault::kSource);
  blackbox::writeFile(w.work() / "out.bas", fault::kOldDest);
  ASSERT_EQ(chown((w.work() / "out.bas").c_str(), 65534, 65534), 0);
  fs::permissions(w.work() / "out.bas", static_cast<fs::perms>(0640));
  // And through a link, as the file it points to.
  blackbox::writeFile(w.root() / "real.bas", fault::kOldDest);
  ASSERT_EQ(chown((w.root() / "real.bas").c_str(), 65534, 0), 0);
  fs::permissions(w.root() / "real.bas", static_cast<fs::perms>(0604));
  fs::create_symlink(w.root() / "real.bas", w.work() / "link.bas");

  for (const auto& [dest, file, uid, gid, mode] :
       {std::tuple{"out", w.work() / "out.bas", 65534u, 65534u, 0640u},
        std::tuple{"link", w.root() / "real.bas", 65534u, 0u, 0604u}}) {
    SCOPED_TRACE(dest);
    const auto r = w.hexweld({"prog", dest}, "y");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(blackbox::readFile(file), kLoader);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
    EXPECT_EQ(st.st_gid, gid);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

}  // namespace
