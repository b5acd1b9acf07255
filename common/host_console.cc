// The guard and main() of every program; the same on each host. The host console itself
// (presenter, keys, clock, session) is in host/<platform>/host_console.cc.
#include "common/host_console.h"

#include <cstdio>

#include "common/host_files.h"

namespace pithy {

int runGuarded(Console& console, std::string_view programName, const std::function<void()>& body) {
  int code = 0;
  try {
    console.startUp();
    body();
  } catch (const ProgramExit& exit) {
    code = exit.code;
  } catch (const RuntimeError& error) {
    // The report stands on a line of its own, also when the error cut a line short (a read
    // error in the middle of the generator's search line).
    if (console.cursorColumn() != console.window().left) console.lineEnd();
    console.writeLine(error.what());
    code = error.number();
  } catch (const KeyInputEnded&) {
    std::fprintf(stderr, "%.*s: keyboard input ended; nothing more was done.\n",
                 static_cast<int>(programName.size()), programName.data());
    code = 1;
  }
  return code;
}

int runHostProgram(std::string_view programName, HeadlessOutput headless,
                   const std::function<void(Console&)>& body) {
  HostConsole host(headless);
  Console& console = host.console();
  return runGuarded(console, programName, [&] { body(console); });
}

}  // namespace pithy
