// Private servers for the tests and benchmarks that need a real display: an
// X server (Xvfb) and a session bus (dbus-daemon) of their own, never the
// machine's, so that runs beside each other and beside other X servers
// starting and stopping never share one. Each server picks a free display or
// address itself and says it on a pipe; each is stopped, with what it
// started (its process group), when its object ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

// A server started in a process group of its own, its standard streams on
// /dev/null, that writes one line (its display, its address) on a pipe whose
// descriptor takes the place of "{fd}" in its arguments. The line is read up
// to its newline: Xvfb writes the number and the newline apart, and a pipe
// closed between the two makes its second write fail, upon which it exits.
class PrivateServer {
 public:
  explicit PrivateServer(std::vector<std::string> argv);
  ~PrivateServer();
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  // The line it wrote, without the newline; empty if it wrote no whole line
  // (it could not start).
  const std::string& Line() const { return line_; }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string line_;
};

// Xvfb, one screen of 1280x1024 at 24 bits, no TCP.
class PrivateX {
 public:
  PrivateX();
  // ":N", or empty if Xvfb could not be started.
  std::string Display() const { return server_.Line().empty() ? std::string() : ":" + server_.Line(); }
  pid_t Pid() const { return server_.Pid(); }

 private:
  PrivateServer server_;
};

// A session bus with the standard session configuration, as a desktop has
// one (it starts the accessibility bus when asked, as a desktop's does).
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  // Its address, or empty if dbus-daemon could not be started.
  const std::string& Address() const { return server_.Line(); }

 private:
  PrivateServer server_;
};

}  // namespace support
