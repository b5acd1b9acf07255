// SPDX-License-Identifier: MIT
// The guard and main() of every program; the same on each host. The host console itself
// (presenter, keys, clock, session) is in host/<platform>/host_console.cc.
#include "common/host_console.h"

#include <cstdio>
#include <string>

#include "common/host_files.h"

namespace pithy {
namespace {

// The guard, with the line for standard error (if any) handed back instead of written.
int runNotingEnd(Console& console, std::string_view programName, const std::function<void()>& body,
                 std::string& endLine) {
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
    endLine = std::string(programName) + ": keyboard input ended; nothing more was done.\n";
    code = 1;
  }
  return code;
}

}  // namespace

int runGuarded(Console& console, std::string_view programName, const std::function<void()>& body) {
  std::string endLine;
  const int code = runNotingEnd(console, programName, body, endLine);
  std::fputs(endLine.c_str(), stderr);
  return code;
}

// The line for standard error waits until the terminal is handed back, so that it comes on a
// line of its own below the last screen.
int runHostProgram(std::string_view programName, HeadlessOutput headless,
                   const std::function<void(Console&)>& body, ScreenNeed needed) {
  openMissingStandardStreams();
  std::string endLine;
  int code = 0;
  {
    HostConsole host(headless, needed);
    Console& console = host.console();
    code = runNotingEnd(
        console, programName, [&] { body(console); }, endLine);
  }
  std::fputs(endLine.c_str(), stderr);
  return code;
}

}  // namespace pithy
