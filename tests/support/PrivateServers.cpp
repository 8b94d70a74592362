#include "support/PrivateServers.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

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
  close(out[0]);
  if (ready) names_ = std::move(names);
}

std::string PrivateServers::Get(const std::string& name) const {
  const auto it = names_.find(name);
  return it == names_.end() ? std::string() : it->second;
}

PrivateServers::~PrivateServers() {
  if (input_ >= 0) close(input_);  // the helper stops its servers and ends
  if (pid_ <= 0) return;
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace support
