#include "support/PrivateServers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace support {

PrivateServer::PrivateServer(std::vector<std::string> argv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  for (std::string& a : argv)
    if (const std::size_t at = a.find("{fd}"); at != std::string::npos) a.replace(at, 4, std::to_string(fds[1]));
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    fcntl(fds[1], F_SETFD, 0);  // the server's end stays open across exec
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string line;
  char c = 0;
  bool whole = false;
  while (pid_ > 0) {
    const ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) break;
    if (c == '\n') {
      whole = true;
      break;
    }
    line += c;
  }
  close(fds[0]);
  if (whole) line_ = line;
}

PrivateServer::~PrivateServer() {
  if (pid_ <= 0) return;
  kill(-pid_, SIGTERM);
  kill(pid_, SIGTERM);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

PrivateX::PrivateX()
    : server_({"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"}) {}

PrivateSessionBus::PrivateSessionBus()
    : server_({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"}) {}

}  // namespace support
