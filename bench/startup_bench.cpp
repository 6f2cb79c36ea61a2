// How long the program takes to show itself: starts it again and again in a
// virtual X display of its own and watches one pixel of the screen from
// outside, reading it back every millisecond. The pixel (2, 101) lies in
// the start-up text's blue box and in the sky of every game frame, so it
// goes black -> blue (the first presented picture) -> sky blue (the first
// composed game frame). Prints each start and the medians.
//
//   startup_bench [--runs N] [--size WxH] PROGRAM [ARGS...]
//
// Needs Xvfb. The program runs with the dummy audio driver, from its own folder.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProbeX = 2, kProbeY = 101;
constexpr unsigned long kStartupBlue = 0x0000FF;  // (0, 0, 255)
constexpr unsigned long kSky = 0x00BEFF;          // (0, 190, 255) as a 16-bit display shows it

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Starts Xvfb on a display number it picks itself; returns its pid and fills `display`.
pid_t StartXvfb(const std::string& size, std::string& display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = size + "x24";
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char number[32] = {};
  size_t got = 0;
  while (got + 1 < sizeof number) {
    const ssize_t n = read(fds[0], number + got, sizeof number - 1 - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (std::strchr(number, '\n') != nullptr) break;
  }
  close(fds[0]);
  if (got == 0) return -1;
  display = ":" + std::string(number, std::strcspn(number, "\n"));
  return pid;
}

unsigned long Probe(Display* x) {
  XImage* image = XGetImage(x, DefaultRootWindow(x), kProbeX, kProbeY, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return pixel;
}

struct Start {
  double picture = -1, frame = -1;  // ms from exec; -1: not seen
};

Start RunOnce(Display* x, const std::string& display, char** argv) {
  Start result;
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execv(argv[0], argv);
    _exit(127);
  }
  const Clock::time_point deadline = t0 + std::chrono::seconds(10);
  while (Clock::now() < deadline && result.frame < 0) {
    const unsigned long pixel = Probe(x);
    const double at = Ms(Clock::now() - t0);
    if (pixel != 0 && result.picture < 0) result.picture = at;
    if (pixel == kSky) result.frame = at;
    if (pixel != 0 && pixel != kStartupBlue && pixel != kSky && result.frame < 0) {
      std::fprintf(stderr, "unexpected colour %06lx at (%d, %d)\n", pixel, kProbeX, kProbeY);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // The next start begins on a black screen again.
  for (int i = 0; i < 2000 && Probe(x) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return result;
}

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string size = "1024x768";
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      size = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--runs N] [--size WxH] PROGRAM [ARGS...]\n", argv[0]);
      return 2;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: %s [--runs N] [--size WxH] PROGRAM [ARGS...]\n", argv[0]);
    return 2;
  }
  char** program = argv + i;
  // The program finds its sounds in its own folder.
  std::string folder = program[0];
  folder = folder.find('/') == std::string::npos ? "." : folder.substr(0, folder.rfind('/'));
  char resolved[4096];
  if (realpath(program[0], resolved) == nullptr) {
    std::fprintf(stderr, "no program %s\n", program[0]);
    return 2;
  }
  program[0] = resolved;
  if (chdir(folder.c_str()) != 0) return 2;

  std::string display;
  const pid_t xvfb = StartXvfb(size, display);
  if (xvfb < 0) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    std::fprintf(stderr, "cannot open display %s\n", display.c_str());
    kill(xvfb, SIGTERM);
    return 1;
  }

  std::vector<double> pictures, frames;
  RunOnce(x, display, program);  // the first start warms the file caches
  for (int run = 0; run < runs; ++run) {
    const Start s = RunOnce(x, display, program);
    std::printf("start %2d: first picture %6.1f ms, first game frame %6.1f ms\n", run + 1, s.picture, s.frame);
    if (s.picture >= 0) pictures.push_back(s.picture);
    if (s.frame >= 0) frames.push_back(s.frame);
  }
  std::printf("median of %d starts at %s: first picture %.1f ms, first game frame %.1f ms\n", runs, size.c_str(),
              Median(pictures), Median(frames));

  XCloseDisplay(x);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  return pictures.size() == static_cast<size_t>(runs) && frames.size() == static_cast<size_t>(runs) ? 0 : 1;
}
