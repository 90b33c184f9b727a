// Starting other programs as child processes: the set-up every runner of an
// outside tool shares (what the child inherits, its standard streams, its
// signals), and ending a child early.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace rw_core {

struct ChildSpawn {
  std::vector<std::string> argv;  // argv[0] names the program
  bool search_path = false;       // look argv[0] up through PATH
  // Descriptors of this process that become the child's standard input,
  // output and error; -1 opens /dev/null there instead.
  int in = -1;
  int out = -1;
  int err = -1;
};

// Starts the program. The child inherits no descriptor besides its three
// standard streams, starts with no signal blocked and with the ending
// signals (SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT) at their defaults,
// whatever this process does with them. Returns 0 and sets `pid`, or the
// system's error number; an empty argv is EINVAL.
int spawn_child(const ChildSpawn& spec, pid_t& pid);

// Kills a running child and waits for it, ignoring failures.
void kill_and_reap(pid_t pid);

}  // namespace rw_core
