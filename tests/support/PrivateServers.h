// Private servers for the tests and benchmarks that need a real display or
// a misbehaving print server: an X server (Xvfb), a session bus
// (dbus-daemon) and the print tests' loopback proxy of their own, never the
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
  // Waits up to timeoutMs for the helper to pass on that line from one of
  // its servers (the proxy's "triggered"); false if it did not.
  bool WaitFor(const std::string& line, int timeoutMs);

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;  // what the helper wrote after READY, not yet a line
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

// The print tests' loopback proxy (tests/print/ipp_proxy.py) in front of the
// CUPS server at `upstream`, listening on `listen`; it misbehaves at the
// first request of `operation` as `action` says ("cut", "freeze:PID", ...).
class PrivateIppProxy {
 public:
  PrivateIppProxy(const std::string& upstream, const std::string& listen, const std::string& operation,
                  const std::string& action)
      : servers_({"--ipp-proxy", upstream, listen, operation, action}) {}
  // The clients' CUPS_SERVER, or empty if the proxy could not be started.
  std::string Socket() const { return servers_.Get("CUPS_SERVER"); }
  // Whether the proxy has acted, waiting up to timeoutMs for it.
  bool Triggered(int timeoutMs) { return triggered_ || (triggered_ = servers_.WaitFor("triggered", timeoutMs)); }

 private:
  PrivateServers servers_;
  bool triggered_ = false;
};

}  // namespace support
