// The program's figures the way a user waits for them, each against its floor,
// in private X servers (Xvfb, started and stopped here) and measured in turn:
// program and floor alternate, and each figure is the median of the
// per-pair ratios, with its spread (25th to 75th percentile of the ratios)
// and the machine's load average.
//
//   xbench start PAIRS BENCH_DIR PROGRAM   start until the title is on screen
//   xbench click PAIRS BENCH_DIR PROGRAM   click until the next question is on screen
//   xbench clip PAIRS WINDOW_MS BENCH_DIR [SCREEN...]
//                                          CPU per painted clip frame, each clip screen (or those named)
//   xbench idle SECONDS BENCH_DIR PROGRAM  CPU and wake-ups while idle, program and X server
//   xbench inproc PAIRS RUN_BENCH [PREVIOUS_RUN_BENCH]
//                                          click to repaint in-process, against the previous build
//
// Run in the data folder. Prints rows of one table (Markdown), without header.
//
// start: the command is started, and its screen is read back from the X
//   server (XGetImage of a few regions) every 0.25 ms until those regions show
//   what they show once the window has settled (taken once before the
//   rounds); then the process is killed. The floors are bench/start_floor (a
//   bare full-screen window) and bench/start_floor_text (the same with one
//   line of text), started in turn with the program, the order rotating.
// click: the program is led to the first series (XTest clicks on "weiter"),
//   then an option of each question is clicked with XTest (press, then the
//   release timed) and the question's region read back until it has changed;
//   the floor is bench/click_floor (a label that changes on release), on a
//   second X server, clicked in turn.
// clip: bench/show_screen shows the screen with its clips playing; the floor
//   is bench/clip_floor with boxes of the same sizes and frame rates (a Qt
//   window), each on its own X server; windows of WINDOW_MS alternate between
//   the two, and the CPU of each window is the process's (its own report)
//   plus its X server's (/proc/PID/task/*/schedstat), divided by the frames
//   painted in it. For the title and the two largest clips also against
//   bench/clip_floor_x11, a bare X11 client that puts the clips' changed
//   rectangles at their rates.
// idle: the program itself on its title screen, bench/show_screen on the
//   title and on five more screens, and clip_floor without boxes as the
//   floor, each with its own X server, all measured in the same windows
//   (SECONDS in 20 windows): CPU of the process (all its threads) and its X
//   server as a share of one core, and their wake-ups (voluntary context
//   switches) a second. show_screen's title is compared with the program's
//   window by window, so that any difference between the two shows.
// inproc: bench/run_bench click of this build and of the previous one (each
//   in its own build's data folder, on its own X server), in turn; each run
//   gives the median of its clicks, and the row the median of the per-pair
//   ratios.
#include "support/PrivateServers.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
void SleepMs(double ms) { std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(ms * 1000))); }

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

// CPU time of every thread of a process so far, in nanoseconds.
long long TaskCpuNanos(pid_t pid) {
  long long sum = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/schedstat");
      long long ns = 0;
      if (in >> ns) sum += ns;
    }
    closedir(d);
  }
  return sum;
}

// Times every thread of a process so far went to sleep of its own accord
// (and so was woken again): its voluntary context switches.
long long TaskWakeups(pid_t pid) {
  long long sum = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/status");
      for (std::string line; std::getline(in, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sum += std::atoll(line.c_str() + 24);
    }
    closedir(d);
  }
  return sum;
}

// ---------------------------------------------------------------- processes

struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;  // its standard output, when piped
  int in = -1;          // its standard input, when piped
};

Child Spawn(const std::vector<std::string>& argv, int display, bool piped, const std::string& cwd = {}) {
  int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
  if (piped && (pipe(toChild) || pipe(fromChild))) Fail("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    const std::string d = ":" + std::to_string(display);
    setenv("DISPLAY", d.c_str(), 1);
    setenv("BENCH_DISPLAY", d.c_str(), 1);  // run_bench: this server, not one of its own
    unsetenv("QT_QPA_PLATFORM");
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    unsetenv("BENCH_EXIT_AT_FIRST_PAINT");
    const int null = open("/dev/null", O_RDWR);
    dup2(piped ? toChild[0] : null, 0);
    dup2(piped ? fromChild[1] : null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  Child child;
  child.pid = pid;
  if (piped) {
    close(toChild[0]);
    close(fromChild[1]);
    child.in = toChild[1];
    child.out = fdopen(fromChild[0], "r");
  }
  return child;
}

void Kill(Child& child) {
  if (child.pid <= 0) return;
  kill(-child.pid, SIGKILL);
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  if (child.out) fclose(child.out);
  if (child.in >= 0) close(child.in);
  child = Child();
}

std::string ReadLine(Child& child) {
  char line[1024];
  if (!child.out || !fgets(line, sizeof line, child.out)) Fail("a benchmark peer ended early");
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// "ready INFO" from a peer of bench/Peer.h; returns INFO.
std::string AwaitReady(Child& child) {
  const std::string line = ReadLine(child);
  if (line.rfind("ready", 0) != 0) Fail("unexpected peer output: " + line);
  return line.size() > 6 ? line.substr(6) : std::string();
}

struct PeerSample {
  long long frames = 0;
  long long cpuNanos = 0;  // the peer's own
};

PeerSample Sample(Child& child) {
  if (write(child.in, "m\n", 2) != 2) Fail("a benchmark peer ended early");
  PeerSample s;
  if (std::sscanf(ReadLine(child).c_str(), "%lld %lld", &s.frames, &s.cpuNanos) != 2) Fail("bad peer sample");
  return s;
}

// ---------------------------------------------------------------- servers

// A private session bus for everything the bench starts, as a desktop has
// one: the accessibility bridge of every Qt program (the program's and the
// floors') asks it at start, and it starts the accessibility bus as a
// desktop's does.
class SessionBus {
 public:
  SessionBus() {
    if (bus_.Address().empty()) Fail("dbus-daemon did not start (scripts/install-deps)");
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.Address().c_str(), 1);
  }

 private:
  support::PrivateSessionBus bus_;
};

// ---------------------------------------------------------------- X servers

class XServer {
 public:
  XServer() {
    const std::string name = x_.Display();
    if (name.empty()) Fail("Xvfb did not start (scripts/install-deps)");
    display_ = std::atoi(name.c_str() + 1);
    for (int i = 0; i < 100 && !dpy_; ++i) {
      dpy_ = XOpenDisplay(name.c_str());
      if (!dpy_) SleepMs(20);
    }
    if (!dpy_) Fail("cannot connect to Xvfb " + name);
    int event, error, major, minor;
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) Fail("Xvfb has no XTEST");
  }
  ~XServer() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  int Display() const { return display_; }
  pid_t Pid() const { return x_.Pid(); }

  struct Rect {
    int x, y, w, h;
  };
  using Pixels = std::vector<unsigned>;

  Pixels Grab(const Rect& r) {
    XImage* image = XGetImage(dpy_, DefaultRootWindow(dpy_), r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (!image) Fail("XGetImage failed");
    Pixels pixels(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    for (int y = 0; y < r.h; ++y) {
      unsigned* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(r.w);
      if (image->bits_per_pixel == 32) {
        std::memcpy(row, image->data + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line),
                    static_cast<size_t>(r.w) * 4);
        for (int x = 0; x < r.w; ++x) row[x] &= 0xFFFFFF;
      } else {
        for (int x = 0; x < r.w; ++x) row[x] = static_cast<unsigned>(XGetPixel(image, x, y) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return pixels;
  }
  std::vector<Pixels> Grab(const std::vector<Rect>& rects) {
    std::vector<Pixels> all;
    for (const Rect& r : rects) all.push_back(Grab(r));
    return all;
  }
  // Whether every region shows `reference` (compared region by region, so
  // that a poll usually reads back one region only).
  bool Shows(const std::vector<Rect>& rects, const std::vector<Pixels>& reference) {
    for (size_t i = 0; i < rects.size(); ++i)
      if (Grab(rects[i]) != reference[i]) return false;
    return true;
  }
  void MoveTo(int x, int y) {
    XTestFakeMotionEvent(dpy_, 0, x, y, CurrentTime);
    XSync(dpy_, False);
  }
  void Button(bool press) {
    XTestFakeButtonEvent(dpy_, 1, press ? True : False, CurrentTime);
    XSync(dpy_, False);
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    SleepMs(20);
    Button(true);
    SleepMs(10);
    Button(false);
  }

 private:
  support::PrivateX x_;
  int display_ = -1;
  ::Display* dpy_ = nullptr;
};

using Rect = XServer::Rect;

// ---------------------------------------------------------------- figures

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = p * double(v.size() - 1);
  const size_t i = static_cast<size_t>(at);
  const double f = at - double(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}
double Median(const std::vector<double>& v) { return Percentile(v, 0.5); }

std::string Fixed(double v, int digits) {
  char s[64];
  std::snprintf(s, sizeof s, "%.*f", digits, v);
  return s;
}
std::string Spread(const std::vector<double>& ratios) {
  return Fixed(Percentile(ratios, 0.25), 2) + "–" + Fixed(Percentile(ratios, 0.75), 2);
}

// One table row: what | program | floor | ratio (median) | spread | pairs | load
void Row(const std::string& what, const std::string& program, const std::string& floor, const std::string& ratio,
         const std::string& spread, size_t pairs, const std::string& target) {
  std::printf("| %s | %s | %s | %s | %s | %zu | %s | %s |\n", what.c_str(), program.c_str(), floor.c_str(),
              ratio.c_str(), spread.c_str(), pairs, target.c_str(), LoadAverage().c_str());
  std::fflush(stdout);
}

// ---------------------------------------------------------------- start

struct Contender {
  std::string name;
  std::vector<std::string> argv;
  std::vector<Rect> probe;  // regions that the first paint fills
  std::vector<XServer::Pixels> reference;
  std::vector<double> ms;
};

// Starts `c`, waits until its probe regions show the reference; returns the
// time taken in ms (and leaves the screen empty again).
double TimeStart(XServer& x, Contender& c) {
  const auto t0 = Clock::now();
  Child child = Spawn(c.argv, x.Display(), false);
  double ms = -1;
  while (Seconds(t0, Clock::now()) < 20) {
    if (x.Shows(c.probe, c.reference)) {
      ms = Seconds(t0, Clock::now()) * 1000;
      break;
    }
    SleepMs(0.25);
  }
  Kill(child);
  if (ms < 0) Fail(c.name + ": its window never showed what it shows once settled");
  // Wait until the window is gone.
  for (int i = 0; i < 400 && x.Shows({c.probe[0]}, {c.reference[0]}); ++i) SleepMs(5);
  SleepMs(30);
  return ms;
}

int Start(int pairs, const std::string& benchDir, const std::string& program) {
  XServer x;
  // What each window shows in its first paint, away from the clips: the
  // title screen's title, two lines of text and "weiter"; the floor's colour;
  // the text floor's line.
  std::vector<Contender> all = {
      {"floor", {benchDir + "/start_floor"}, {{600, 500, 64, 64}, {40, 40, 64, 64}}, {}, {}},
      {"text floor", {benchDir + "/start_floor_text"}, {{40, 40, 560, 30}}, {}, {}},
      {"program",
       {program},
       {{447, 208, 380, 35}, {255, 280, 549, 24}, {159, 376, 779, 24}, {807, 488, 57, 41}},
       {},
       {}},
  };
  for (Contender& c : all) {
    XServer::Pixels empty = x.Grab(c.probe[0]);
    Child child = Spawn(c.argv, x.Display(), false);
    SleepMs(2000);
    c.reference = x.Grab(c.probe);
    Kill(child);
    if (c.reference[0] == empty) Fail(c.name + ": nothing on screen after 2 s");
    for (int i = 0; i < 400 && x.Shows({c.probe[0]}, {c.reference[0]}); ++i) SleepMs(5);
    SleepMs(100);
  }
  for (int warm = 0; warm < 2; ++warm)
    for (Contender& c : all) TimeStart(x, c);
  std::vector<double> vsFloor, vsText;
  for (int round = 0; round < pairs; ++round) {
    double t[3];
    for (int k = 0; k < 3; ++k) {
      const int i = (round + k) % 3;  // the order rotates
      t[i] = TimeStart(x, all[i]);
      all[i].ms.push_back(t[i]);
    }
    vsFloor.push_back(t[2] / t[0]);
    vsText.push_back(t[2] / t[1]);
  }
  const std::string prog = Fixed(Median(all[2].ms), 1) + " ms";
  Row("start to the title on screen, vs bare window", prog, Fixed(Median(all[0].ms), 1) + " ms",
      Fixed(Median(vsFloor), 2), Spread(vsFloor), vsFloor.size(), "—");
  Row("start to the title on screen, vs one line of text", prog, Fixed(Median(all[1].ms), 1) + " ms",
      Fixed(Median(vsText), 2), Spread(vsText), vsText.size(), "≤ 1.10");
  return 0;
}

// ---------------------------------------------------------------- click

// Presses at (x, y), then releases and waits until `region` has changed;
// returns the time from the release in ms.
double TimeClick(XServer& x, int px, int py, const Rect& region, const char* who) {
  x.MoveTo(px, py);
  SleepMs(20);
  const XServer::Pixels before = x.Grab(region);
  x.Button(true);
  SleepMs(5);
  const auto t0 = Clock::now();
  x.Button(false);
  while (Seconds(t0, Clock::now()) < 5) {
    if (x.Grab(region) != before) return Seconds(t0, Clock::now()) * 1000;
    SleepMs(0.1);
  }
  if (const char* shot = getenv("XBENCH_SHOT")) {
    const Rect all{0, 0, 1280, 1024};
    const XServer::Pixels p = x.Grab(all);
    FILE* f = fopen(shot, "wb");
    std::fprintf(f, "P6 1280 1024 255\n");
    for (unsigned v : p) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                    static_cast<unsigned char>(v)};
      fwrite(rgb, 1, 3, f);
    }
    fclose(f);
  }
  Fail(std::string(who) + ": a click changed nothing on screen");
}

int Click(int pairs, const std::string& benchDir, const std::string& program) {
  XServer programServer, floorServer;
  // The question and its four options on the first series.
  const Rect question{320, 240, 420, 215};
  const int optionX = 415, optionY = 333;  // inside option a) of every question
  Child floor = Spawn({benchDir + "/click_floor"}, floorServer.Display(), false);
  std::vector<double> prog, flr, ratios;
  while (static_cast<int>(ratios.size()) < pairs) {
    Child child = Spawn({program}, programServer.Display(), false);
    SleepMs(2500);
    // "weiter" on the title, the instructions and the warm-up question.
    for (const auto& [bx, by] : {std::pair{835, 508}, {827, 488}, {659, 432}}) {
      programServer.ClickAt(bx, by);
      SleepMs(400);
    }
    // The series has 11 questions; the 11th click would leave it.
    for (int q = 0; q < 10 && static_cast<int>(ratios.size()) < pairs; ++q) {
      // Clicks on one server lie more than a double-click interval apart.
      const double a = TimeClick(programServer, optionX, optionY, question, "program");
      SleepMs(250);
      const double b = TimeClick(floorServer, optionX, optionY, question, "floor");
      SleepMs(250);
      prog.push_back(a);
      flr.push_back(b);
      ratios.push_back(a / b);
    }
    Kill(child);
    SleepMs(200);
  }
  Kill(floor);
  Row("click to the next question on screen (XTest)", Fixed(Median(prog), 2) + " ms", Fixed(Median(flr), 2) + " ms",
      Fixed(Median(ratios), 2), Spread(ratios), ratios.size(), "—");
  return 0;
}

// ---------------------------------------------------------------- clip, idle

struct Measured {
  Child child;
  XServer* server;
  PeerSample last;
  long long lastServer = 0;
  void Begin() {
    last = Sample(child);
    lastServer = TaskCpuNanos(server->Pid());
  }
  // CPU (ns, process and X server) and frames since Begin().
  std::pair<double, long long> End() {
    const PeerSample now = Sample(child);
    const long long server = TaskCpuNanos(this->server->Pid());
    return {double(now.cpuNanos - last.cpuNanos + server - lastServer), now.frames - last.frames};
  }
};

// One row: the program showing `screen` against `floorProgram` given the
// program's boxes, in windows of `windowMs` taken in turn.
void ClipRow(const char* screen, const std::string& floorProgram, const std::string& against, const char* target,
             int pairs, int windowMs, const std::string& benchDir) {
  XServer programServer, floorServer;
  Measured program{
      Spawn({benchDir + "/show_screen", screen, "--endless"}, programServer.Display(), true), &programServer, {}, 0};
  const std::string boxes = AwaitReady(program.child);
  std::vector<std::string> floorArgs = {benchDir + "/" + floorProgram};
  std::istringstream in(boxes);
  for (std::string b; in >> b;) floorArgs.push_back(b);
  Measured floor{Spawn(floorArgs, floorServer.Display(), true), &floorServer, {}, 0};
  AwaitReady(floor.child);
  std::vector<double> prog, flr, ratios;
  for (int i = 0; i < pairs; ++i) {
    program.Begin();
    SleepMs(windowMs);
    const auto [a, af] = program.End();
    floor.Begin();
    SleepMs(windowMs);
    const auto [b, bf] = floor.End();
    if (af <= 0 || bf <= 0) continue;
    const double pa = a / double(af) / 1e6, pb = b / double(bf) / 1e6;
    prog.push_back(pa);
    flr.push_back(pb);
    ratios.push_back(pa / pb);
  }
  Kill(program.child);
  Kill(floor.child);
  // "800x582@83333@babyflug.avi 300x200@..." names the sizes.
  std::string sizes;
  std::istringstream named(boxes);
  for (std::string b; named >> b;) sizes += (sizes.empty() ? "" : " ") + b.substr(0, b.find('@'));
  Row(std::string("CPU per painted clip frame, ") + screen + " (" + sizes + "), program + X server, vs " + against,
      Fixed(Median(prog), 3) + " ms", Fixed(Median(flr), 3) + " ms", Fixed(Median(ratios), 2), Spread(ratios),
      ratios.size(), target);
}

// `only`: the screens to measure; empty: all.
int Clip(int pairs, int windowMs, const std::string& benchDir, const std::vector<std::string>& only) {
  auto wanted = [&](const char* screen) {
    return only.empty() || std::find(only.begin(), only.end(), screen) != only.end();
  };
  const char* const screens[] = {"Form1", "Form5", "Form7", "Form11", "Form13", "Form16", "Form18", "Form21", "Form24"};
  for (const char* screen : screens)
    if (wanted(screen)) ClipRow(screen, "clip_floor", "a Qt window", "—", pairs, windowMs, benchDir);
  // The title (idle) and the two largest clips against what X11 itself costs.
  for (const char* screen : {"Form1", "Form7", "Form16"})
    if (wanted(screen)) ClipRow(screen, "clip_floor_x11", "a bare X11 client", "≤ 1.2", pairs, windowMs, benchDir);
  return 0;
}

int Idle(int seconds, const std::string& benchDir, const std::string& program) {
  struct Idler {
    std::string what;
    std::string target;      // of its CPU
    std::string wakeTarget;  // of its wake-ups
    std::vector<std::string> argv;
    bool peer;  // speaks bench/Peer.h (says when it is ready)
    std::unique_ptr<XServer> server;
    Child child;
    std::vector<double> percent, wakeups;
    long long cpu = 0, woke = 0;
    void Take() {
      cpu = TaskCpuNanos(child.pid) + TaskCpuNanos(server->Pid());
      woke = TaskWakeups(child.pid) + TaskWakeups(server->Pid());
    }
  };
  const std::string show = benchDir + "/show_screen";
  std::vector<Idler> all;
  // On every screen the clock counts the seconds the test takes (a timer of
  // one second); beyond it, nothing moves on Form2 (the instructions), so
  // nothing else should wake the program or its X server there. On Form4
  // and Form25 the caret blinks in the box that has the focus.
  all.push_back({"the program itself on its title screen", "≤ 0.30 %", "—", {program}, false, {}, {}, {}, {}});
  all.push_back({"show_screen Form1", "—", "—", {show, "Form1"}, true, {}, {}, {}, {}});
  all.push_back(
      {"show_screen Form2 (nothing moves)", "—", "≤ 1 (the clock's second)", {show, "Form2"}, true, {}, {}, {}, {}});
  all.push_back({"show_screen Form4 (a caret blinks)", "—", "—", {show, "Form4"}, true, {}, {}, {}, {}});
  all.push_back({"show_screen Form11", "—", "—", {show, "Form11"}, true, {}, {}, {}, {}});
  all.push_back({"show_screen Form18", "—", "—", {show, "Form18"}, true, {}, {}, {}, {}});
  all.push_back({"show_screen Form25 (a caret blinks)", "—", "—", {show, "Form25"}, true, {}, {}, {}, {}});
  all.push_back({"floor", "", "", {benchDir + "/clip_floor"}, true, {}, {}, {}, {}});
  const auto started = Clock::now();
  for (Idler& i : all) {
    i.server = std::make_unique<XServer>();
    i.child = Spawn(i.argv, i.server->Display(), i.peer);
  }
  for (Idler& i : all)
    if (i.peer) AwaitReady(i.child);
  // The program says nothing: it is given the time show_screen takes to
  // settle, and more.
  SleepMs(std::max(0.0, 3000 - Seconds(started, Clock::now()) * 1000));
  constexpr int kWindows = 20;
  for (Idler& i : all) i.Take();
  std::vector<long long> wokeAtStart;
  for (const Idler& i : all) wokeAtStart.push_back(i.woke);
  const auto begin = Clock::now();
  auto t0 = begin;
  for (int w = 0; w < kWindows; ++w) {
    SleepMs(seconds * 1000.0 / kWindows);
    const auto t1 = Clock::now();
    const double span = Seconds(t0, t1);
    for (Idler& i : all) {
      const long long cpu = i.cpu, woke = i.woke;
      i.Take();
      i.percent.push_back(double(i.cpu - cpu) / 1e9 / span * 100);
      i.wakeups.push_back(double(i.woke - woke) / span);
    }
    t0 = t1;
  }
  // Wake-ups over the whole span: a second's clock in windows of 1.5 s
  // reads 0.7 or 1.3 in each.
  const double span = Seconds(begin, t0);
  std::vector<double> woke;
  for (size_t k = 0; k < all.size(); ++k) woke.push_back(double(all[k].woke - wokeAtStart[k]) / span);
  for (Idler& i : all) Kill(i.child);
  const Idler& floor = all.back();
  auto spread = [](const std::vector<double>& v, int digits, const char* unit) {
    return Fixed(Percentile(v, 0.25), digits) + "–" + Fixed(Percentile(v, 0.75), digits) + unit;
  };
  const std::string window = Fixed(seconds * 1.0 / kWindows, 1) + " s windows";
  for (size_t k = 0; k + 1 < all.size(); ++k) {
    const Idler& i = all[k];
    Row("idle CPU, " + i.what + ", program + X server, " + window, Fixed(Median(i.percent), 2) + " %",
        Fixed(Median(floor.percent), 2) + " %", "—", spread(i.percent, 2, " %"), i.percent.size(), i.target);
  }
  // show_screen on the title against the program itself, window by window.
  std::vector<double> ratios;
  for (int w = 0; w < kWindows; ++w)
    if (all[0].percent[w] > 0) ratios.push_back(all[1].percent[w] / all[0].percent[w]);
  Row("idle CPU on the title, show_screen Form1 vs the program itself, same windows",
      Fixed(Median(all[1].percent), 2) + " %", Fixed(Median(all[0].percent), 2) + " %", Fixed(Median(ratios), 2),
      Spread(ratios), ratios.size(), "1.00 (no difference)");
  for (size_t k = 0; k + 1 < all.size(); ++k) {
    const Idler& i = all[k];
    Row("wake-ups a second, " + i.what + ", program + X server, over " + std::to_string(seconds) +
            " s (spread of its " + window + ")",
        Fixed(woke[k], 1), Fixed(woke.back(), 1), "—", spread(i.wakeups, 1, ""), i.wakeups.size(), i.wakeTarget);
  }
  return 0;
}

// The median click of one run_bench run, in ms.
double InProcessRun(XServer& x, const std::string& runBench) {
  const std::string build = runBench.substr(0, runBench.rfind('/')) + "/..";
  Child child = Spawn({runBench, "click", "1"}, x.Display(), true, build + "/data");
  double ms = NAN;
  char line[1024];
  while (std::isnan(ms) && child.out && fgets(line, sizeof line, child.out))
    if (const char* m = std::strstr(line, "median ")) ms = std::atof(m + 7);
  Kill(child);
  if (std::isnan(ms)) Fail(runBench + " click printed no median");
  return ms;
}

int InProcess(int pairs, const std::string& runBench, const std::string& previous) {
  XServer x, y;
  std::vector<double> now, before, ratios;
  for (int i = 0; i < pairs; ++i) {
    now.push_back(InProcessRun(x, runBench));
    if (previous.empty()) continue;
    before.push_back(InProcessRun(y, previous));
    ratios.push_back(now.back() / before.back());
  }
  if (previous.empty()) {
    Row("click to repaint, in-process (run_bench click, median of each run)", Fixed(Median(now), 3) + " ms", "—", "—",
        "—", now.size(), "≤ the previous build's (give PREVIOUS_BUILD)");
    return 0;
  }
  Row("click to repaint, in-process (run_bench click, median of each run), vs the previous build",
      Fixed(Median(now), 3) + " ms", Fixed(Median(before), 3) + " ms", Fixed(Median(ratios), 2), Spread(ratios),
      ratios.size(), "≤ 1.00");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const std::string usage =
      "usage: xbench start|click PAIRS BENCH_DIR PROGRAM | clip PAIRS WINDOW_MS BENCH_DIR [SCREEN...] | idle SECONDS "
      "BENCH_DIR PROGRAM | inproc PAIRS RUN_BENCH [PREVIOUS_RUN_BENCH]\n";
  try {
    SessionBus bus;
    const std::string what = argc > 1 ? argv[1] : "";
    if ((what == "start" || what == "click") && argc == 5) {
      return (what == "start" ? Start : Click)(std::atoi(argv[2]), argv[3], argv[4]);
    }
    if (what == "clip" && argc >= 5)
      return Clip(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], std::vector<std::string>(argv + 5, argv + argc));
    if (what == "idle" && argc == 5) return Idle(std::atoi(argv[2]), argv[3], argv[4]);
    if (what == "inproc" && (argc == 4 || argc == 5))
      return InProcess(std::atoi(argv[2]), argv[3], argc == 5 ? argv[4] : "");
    std::fputs(usage.c_str(), stderr);
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xbench: %s\n", e.what());
    return 1;
  }
}
