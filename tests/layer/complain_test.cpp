// The layer's complaints on a standard error nobody reads: lost, and the
// program goes on, whatever SIGPIPE's disposition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "layer/core/backend.h"

namespace {

// Standard error on a pipe for the life of the object; SIGPIPE at its
// default disposition (ending the process) meanwhile.
class PipedStandardError {
 public:
  PipedStandardError() {
    EXPECT_EQ(pipe(ends_), 0);
    saved_ = dup(STDERR_FILENO);
    dup2(ends_[1], STDERR_FILENO);
    close(ends_[1]);
    before_ = std::signal(SIGPIPE, SIG_DFL);
  }
  ~PipedStandardError() {
    std::signal(SIGPIPE, before_);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    if (ends_[0] >= 0) close(ends_[0]);
  }
  void CloseReader() {
    close(ends_[0]);
    ends_[0] = -1;
  }
  std::string Read() {
    char text[1024];
    const ssize_t got = read(ends_[0], text, sizeof text);
    return got > 0 ? std::string(text, static_cast<size_t>(got)) : std::string();
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
  void (*before_)(int) = SIG_DFL;
};

TEST(Complain, WritesOneLineAndSurvivesAReaderThatHasGone) {
  PipedStandardError error;
  layer::Complain("fire.wav: %s", "it is a FIFO, not a regular file");
  EXPECT_EQ(error.Read(), "vardholm: fire.wav: it is a FIFO, not a regular file\n");

  // A long complaint is cut, still as one line.
  layer::Complain("%s", std::string(2000, 'x').c_str());
  const std::string cut = error.Read();
  EXPECT_EQ(cut.rfind("vardholm: xxx", 0), 0u);
  EXPECT_EQ(cut.find('\n'), cut.size() - 1);

  error.CloseReader();
  for (int i = 0; i < 3; ++i) layer::Complain("said to nobody %d", i);
  // Still here, and no SIGPIPE left waiting to end the process later.
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

}  // namespace
