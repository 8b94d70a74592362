#include "support/PrivateServers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace support {

PrivateServers::PrivateServers(std::vector<std::string> options) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  std::vector<std::string> argv = {EINSTUFUNG_WITH_SERVERS};
  argv.insert(argv.end(), options.begin(), options.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);  // a terminal's Ctrl-C reaches the test, which then ends the helper's input
    dup2(in[0], 0);
    dup2(out[1], 1);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  input_ = in[1];
  if (pid_ < 0) {
    close(out[0]);
    return;
  }
  // Lines "NAME=VALUE", then "READY"; the helper's end of the pipe closes
  // without READY when it could not start its servers.
  std::string line;
  bool ready = false;
  std::map<std::string, std::string> names;
  char c = 0;
  while (!ready) {
    const ssize_t n = read(out[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) break;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (line == "READY") ready = true;
    else if (const std::size_t eq = line.find('='); eq != std::string::npos)
      names[line.substr(0, eq)] = line.substr(eq + 1);
    line.clear();
  }
  if (!ready) {
    close(out[0]);
    return;
  }
  output_ = out[0];  // what its servers report from now on
  names_ = std::move(names);
}

bool PrivateServers::WaitFor(const std::string& line, int timeoutMs) {
  if (output_ < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (std::size_t nl = pending_.find('\n'); nl != std::string::npos; nl = pending_.find('\n')) {
      const bool found = pending_.substr(0, nl) == line;
      pending_.erase(0, nl + 1);
      if (found) return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{output_, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    char buf[256];
    const ssize_t got = read(output_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // the helper ended
    pending_.append(buf, static_cast<std::size_t>(got));
  }
}

std::string PrivateServers::Get(const std::string& name) const {
  const auto it = names_.find(name);
  return it == names_.end() ? std::string() : it->second;
}

PrivateServers::~PrivateServers() {
  if (input_ >= 0) close(input_);  // the helper stops its servers and ends
  if (pid_ > 0) {
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (output_ >= 0) close(output_);  // only now: the helper may still write on it
}

}  // namespace support
