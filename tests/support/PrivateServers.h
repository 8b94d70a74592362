// Private servers for the tests and benchmarks that need a real display: an
// X server (Xvfb) and a session bus (dbus-daemon) of their own, never the
// machine's, so that runs beside each other and beside other X servers
// starting and stopping never share one. They are started, and stopped with
// what they started, by the tests' one server helper,
// tests/support/private_servers.py, which this runs in its serving mode: it
// names the servers on its output, and stops them when its input ends (when
// the object ends, or this process does).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace support {

// The helper with its options ("--x", "1280x1024", "--bus", ...).
class PrivateServers {
 public:
  explicit PrivateServers(std::vector<std::string> options);
  ~PrivateServers();
  PrivateServers(const PrivateServers&) = delete;
  PrivateServers& operator=(const PrivateServers&) = delete;

  // A variable the helper named (DISPLAY, DBUS_SESSION_BUS_ADDRESS), or
  // empty if it could not start its servers (it said why on standard error).
  std::string Get(const std::string& name) const;
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  std::map<std::string, std::string> names_;
};

// Xvfb, one screen of 1280x1024 at 24 bits, no TCP.
class PrivateX {
 public:
  PrivateX() : servers_({"--x", "1280x1024"}) {}
  // ":N", or empty if Xvfb could not be started.
  std::string Display() const { return servers_.Get("DISPLAY"); }
  // The X server's process, or -1.
  pid_t Pid() const {
    const std::string pid = servers_.Get("XVFB_PID");
    return pid.empty() ? -1 : static_cast<pid_t>(std::stol(pid));
  }

 private:
  PrivateServers servers_;
};

// A session bus with the standard session configuration, as a desktop has
// one (it starts the accessibility bus when asked, as a desktop's does).
class PrivateSessionBus {
 public:
  PrivateSessionBus() : servers_({"--bus"}) {}
  // Its address, or empty if dbus-daemon could not be started.
  std::string Address() const { return servers_.Get("DBUS_SESSION_BUS_ADDRESS"); }

 private:
  PrivateServers servers_;
};

}  // namespace support
