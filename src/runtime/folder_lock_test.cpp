#include "runtime/folder_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/channel_test_support.h"

namespace hexweld {
namespace {

class FolderLock : public testing::InTempFolder {};

// A run waits while another holds the folder, and goes on once it is free.
// The waiting run is a child process: the lock lasts for a whole process.
TEST_F(FolderLock, WaitsForTheRunHoldingTheFolder) {
  int holder = open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);

  int done[2];
  ASSERT_EQ(pipe(done), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(done[0]);
    lockCurrentFolder("waiting for the folder");
    char c = 'x';
    _exit(write(done[1], &c, 1) == 1 ? 0 : 1);
  }
  close(done[1]);
  pollfd p{done[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 300), 0) << "the second run did not wait";

  flock(holder, LOCK_UN);
  EXPECT_EQ(poll(&p, 1, 10000), 1) << "the second run did not go on";
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  close(done[0]);
  close(holder);

  // Held by this process now, another open of the folder cannot take it.
  lockCurrentFolder("waiting for the folder");
  int other = open(".", O_RDONLY | O_DIRECTORY);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

}  // namespace
}  // namespace hexweld
