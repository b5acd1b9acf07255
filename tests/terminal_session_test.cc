// SPDX-License-Identifier: MIT
// Programs on a pseudo-terminal, as a sysop runs them: raw keys decoded end to end, a resize
// redrawn, the small-window notice, and the terminal put back (modes as before, cursor visible,
// attributes reset, cursor at column 1 below the last screen) after a normal end, a run-time
// error, the end of keyboard input and SIGINT, SIGTERM, SIGHUP and Ctrl-C, with exit code 128 +
// the signal and no temporary file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "common/host/posix/terminal_session.h"
#include "common/host_console.h"
#include "common/host_files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal_model.h"

namespace pithy {
namespace {

using testing::TempDir;
using testing::TerminalModel;

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

struct PtyOptions {
  bool keysFromNull = false;  // standard input /dev/null instead of the terminal
  int rows = 25;
  int columns = 80;
  std::vector<int> ignoredAtStart = {};  // signals the program starts with ignored, as nohup leaves SIGHUP
  // The program runs as a job of a job-control shell: in a process group of its own in the
  // terminal's foreground. When it stops, the shell takes the terminal and writes its "Stopped"
  // line; continueJob() gives the terminal back and sends SIGCONT, as fg does.
  bool jobControl = false;
};

constexpr std::string_view shellStoppedLine = "\r\n[1]+  Stopped                 PTYTEST\r\n";

// A program body run by the host console in a child process on a fresh pseudo-terminal (80x25
// unless the options say otherwise), in the terminal's foreground.
class PtyRun {
 public:
  PtyRun(const TempDir& dir, std::function<void(Console&)> body, PtyOptions options = {})
      : terminal_(options.rows, options.columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    EXPECT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
    EXPECT_EQ(::tcgetattr(slave_, &before_), 0);
    int jobReport[2];
    int resume[2];
    EXPECT_EQ(::pipe(jobReport), 0);
    EXPECT_EQ(::pipe(resume), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(jobReport[0]);
      ::close(resume[1]);
      runChild(master_, slave_, dir, body, options, jobReport[1], resume[0]);
    }
    ::close(jobReport[1]);
    ::close(resume[0]);
    resume_ = resume[1];
    programPid_ = pid_;
    if (options.jobControl) {
      EXPECT_EQ(::read(jobReport[0], &programPid_, sizeof programPid_), ssize_t{sizeof programPid_});
    }
    ::close(jobReport[0]);
  }
  ~PtyRun() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      if (programPid_ != pid_) ::kill(programPid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(resume_);
    ::close(master_);
    ::close(slave_);
  }

  // Reads what the program sends until `done` holds for the model terminal (or 10 seconds pass).
  bool readUntil(const std::function<bool(const TerminalModel&)>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done(terminal_)) {
      if (std::chrono::steady_clock::now() > end) return false;
      readSome(50);
    }
    return true;
  }
  bool showsText(std::string_view text) {
    return readUntil([&](const TerminalModel& t) {
      for (int row = 1; row <= t.rows(); ++row) {
        if (t.rowText(row).find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  void type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void signal(int signalNumber) { ::kill(programPid_, signalNumber); }
  // The shell's fg: the terminal back to the stopped job, then SIGCONT.
  void continueJob() { ASSERT_EQ(::write(resume_, "c", 1), 1); }
  // True while the keyboard is in raw mode: no line editing, no echo.
  bool keysRaw() const {
    termios now{};
    return ::tcgetattr(slave_, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0;
  }
  // Waits until the program has read every byte typed (or 10 seconds pass).
  bool keysRead() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int waiting = 1; waiting > 0;) {
      if (::ioctl(slave_, FIONREAD, &waiting) != 0 || std::chrono::steady_clock::now() > end) return false;
      if (waiting > 0) readSome(10);
    }
    return true;
  }
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
    terminal_.resize(rows, columns);
  }
  // Waits for the end, reading everything sent; the exit code, or -1 when killed.
  int finish() {
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return -2;
      readSome(20);
    }
    waited_ = true;
    while (readSome(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool modesRestored() {
    termios after{};
    return ::tcgetattr(slave_, &after) == 0 && sameModes(before_, after);
  }
  const TerminalModel& terminal() const { return terminal_; }
  const std::string& bytes() const { return bytes_; }

 private:
  [[noreturn]] static void runChild(int master, int slave, const TempDir& dir,
                                    const std::function<void(Console&)>& body, const PtyOptions& options,
                                    int jobReport, int resume) {
    ::close(master);
    ::setsid();
    if (::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(120);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    ::dup2(slave, 2);
    ::close(slave);
    if (options.keysFromNull) {
      const int none = ::open("/dev/null", O_RDONLY);
      ::dup2(none, 0);
    }
    ::setenv("TERM", "xterm-256color", 1);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(121);
    if (options.jobControl) runShell(body, options, jobReport, resume);
    for (const int signalNumber : options.ignoredAtStart) std::signal(signalNumber, SIG_IGN);
    ::_exit(runHostProgram("PTYTEST", HeadlessOutput::transcript, body));
  }

  // What a job-control shell does around one foreground job.
  [[noreturn]] static void runShell(const std::function<void(Console&)>& body, const PtyOptions& options,
                                    int jobReport, int resume) {
    std::signal(SIGTTOU, SIG_IGN);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      ::tcsetpgrp(STDIN_FILENO, ::getpid());
      std::signal(SIGTTOU, SIG_DFL);
      for (const int signalNumber : options.ignoredAtStart) std::signal(signalNumber, SIG_IGN);
      ::_exit(runHostProgram("PTYTEST", HeadlessOutput::transcript, body));
    }
    ::setpgid(job, job);
    ::tcsetpgrp(STDIN_FILENO, job);
    if (::write(jobReport, &job, sizeof job) != sizeof job) ::_exit(122);
    for (;;) {
      int status = 0;
      if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(123);
      if (!WIFSTOPPED(status)) ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      if (::write(STDOUT_FILENO, shellStoppedLine.data(), shellStoppedLine.size()) < 0) ::_exit(124);
      char go = 0;
      if (::read(resume, &go, 1) != 1) ::_exit(125);
      ::tcsetpgrp(STDIN_FILENO, job);
      ::kill(-job, SIGCONT);
    }
  }

  bool readSome(int waitMillis) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, waitMillis) <= 0 || !(ready.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    bytes_.append(buffer, static_cast<std::size_t>(n));
    terminal_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  pid_t programPid_ = -1;  // the program's process: the child itself, or the shell's job
  int resume_ = -1;
  bool waited_ = false;
  termios before_{};
  TerminalModel terminal_;
  std::string bytes_;
};

// The framed look of a run: white on blue, cursor hidden, the cursor left at column 30 of row 12.
void paintAndPlaceCursor(Console& console, std::string_view text) {
  console.textColour(15);
  console.textBackground(1);
  console.clearWindow();
  console.setCursorShape(0x20, 0x00);
  console.writeText(text);
  console.moveCursor(30, 12);
}

// The whole 80x25 screen is in use (blue to the last row): it scrolls up one line, its first row
// into the terminal's history, and the cursor stands at column 1 of the fresh last row.
void expectLeftBelowTheScreen(PtyRun& run, std::string_view firstRow) {
  ASSERT_FALSE(run.terminal().history().empty());
  EXPECT_EQ(run.terminal().history().back().substr(0, firstRow.size()), firstRow);
  EXPECT_EQ(run.terminal().pcAttribute(24, 80), 0x1F);
  EXPECT_EQ(run.terminal().rowText(25), std::string(80, ' '));
  EXPECT_EQ(run.terminal().pcAttribute(25, 1), -1);
  EXPECT_EQ(run.terminal().cursorRow(), 25);
  EXPECT_EQ(run.terminal().cursorColumn(), 1);
}

void expectRestored(PtyRun& run) {
  EXPECT_TRUE(run.modesRestored());
  EXPECT_TRUE(run.terminal().cursorVisible());
  EXPECT_TRUE(run.terminal().attributesReset());
  EXPECT_TRUE(run.terminal().autowrap());
  EXPECT_EQ(run.terminal().cursorShape(), 0);
  EXPECT_EQ(run.terminal().unknown(), std::vector<std::string>{});
}

TEST(TerminalSession, NormalEndPutsTheTerminalBackAndLeavesTheScreen) {
  TempDir dir;
  PtyRun run(dir, [](Console& console) {
    paintAndPlaceCursor(console, "Finished screen");
    console.setCursorShape(0x00, 0x07);
  });
  EXPECT_EQ(run.finish(), 0);
  expectRestored(run);
  expectLeftBelowTheScreen(run, "Finished screen");
}

TEST(TerminalSession, RunTimeErrorPutsTheTerminalBack) {
  TempDir dir;
  PtyRun run(dir, [](Console& console) {
    paintAndPlaceCursor(console, "Working");
    console.readKey();
    throw RuntimeError(errorFileNotFound, "PITHY.BBS");
  });
  ASSERT_TRUE(run.showsText("Working"));
  run.type("x");
  EXPECT_EQ(run.finish(), errorFileNotFound);
  expectRestored(run);
  EXPECT_TRUE(run.showsText("Runtime error 2"));
  EXPECT_EQ(run.terminal().cursorRow(), 25);
  EXPECT_EQ(run.terminal().cursorColumn(), 1);
}

TEST(TerminalSession, EndOfKeyboardInputEndsWithOneLineAndExitCodeOne) {
  TempDir dir;
  PtyRun run(
      dir,
      [](Console& console) {
        paintAndPlaceCursor(console, "Asking");
        console.readKey();
      },
      PtyOptions{.keysFromNull = true});
  EXPECT_EQ(run.finish(), 1);
  expectRestored(run);
  // The message comes on a line of its own below the screen, and the cursor goes on after it.
  EXPECT_EQ(run.terminal().rowText(24).find("PTYTEST: keyboard input ended"), 0u);
  EXPECT_EQ(run.terminal().pcAttribute(23, 80), 0x1F);
  EXPECT_EQ(run.terminal().cursorRow(), 25);
  EXPECT_EQ(run.terminal().cursorColumn(), 1);
}

struct SignalCase {
  const char* name;
  int signalNumber;
  bool typedCtrlC;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, RemovesTemporaryFilesRestoresTheTerminalAndExitsWith128PlusTheSignal) {
  const SignalCase& c = GetParam();
  TempDir dir;
  PtyRun run(dir, [](Console& console) {
    ReplacementFile bulletin("PITHY.ANS");
    bulletin.write("half a bulletin");
    paintAndPlaceCursor(console, "Waiting for a key");
    console.readKey();
    bulletin.finish();
    bulletin.commit();
  });
  ASSERT_TRUE(run.showsText("Waiting for a key"));
  ASSERT_LE(dir.names().size(), 1u);  // unnamed new contents, or a hidden temporary file
  if (c.typedCtrlC) {
    run.type("\x03");
  } else {
    run.signal(c.signalNumber);
  }
  EXPECT_EQ(run.finish(), 128 + c.signalNumber);
  expectRestored(run);
  EXPECT_EQ(dir.names(), std::vector<std::string>{});
  expectLeftBelowTheScreen(run, "Waiting for a key");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         ::testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                           SignalCase{"Terminate", SIGTERM, false},
                                           SignalCase{"HangUp", SIGHUP, false},
                                           SignalCase{"CtrlC", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A signal the program was started with ignored stays ignored (nohup's SIGHUP, the SIGINT of a
// script's background job): the run goes on to its own end. The signals it was not started
// with ignored still end it as before.
struct IgnoredCase {
  const char* name;
  int ignored;
  int stillEnding;
};

void PrintTo(const IgnoredCase& c, std::ostream* os) { *os << c.name; }

class IgnoredAtStart : public ::testing::TestWithParam<IgnoredCase> {};

TEST_P(IgnoredAtStart, StaysIgnoredWhileTheOthersStillEndTheRun) {
  const IgnoredCase& c = GetParam();
  TempDir dir;
  PtyRun run(
      dir,
      [](Console& console) {
        paintAndPlaceCursor(console, "Waiting for a key");
        console.moveCursor(1, 2);
        console.writeText("Got ");
        console.writeChar(static_cast<char>(console.readKey()));
        console.readKey();
      },
      PtyOptions{.ignoredAtStart = {c.ignored}});
  ASSERT_TRUE(run.showsText("Waiting for a key"));
  run.signal(c.ignored);
  run.type("x");
  ASSERT_TRUE(run.showsText("Got x"));
  run.signal(c.stillEnding);
  EXPECT_EQ(run.finish(), 128 + c.stillEnding);
  expectRestored(run);
}

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredAtStart,
                         ::testing::Values(IgnoredCase{"HangUpUnderNohup", SIGHUP, SIGTERM},
                                           IgnoredCase{"InterruptOfABackgroundJob", SIGINT, SIGHUP},
                                           IgnoredCase{"Terminate", SIGTERM, SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// kill -TSTP from outside stops the program with the terminal handed back: modes as before,
// cursor shown, colours reset, the cursor on a fresh line below the screen, where the shell's
// "Stopped" line lands. fg makes the keyboard raw again and the whole screen is drawn again over
// whatever the shell wrote. Ctrl-Z itself stays a key (KeysArriveRawAndDecoded).
TEST(TerminalSession, StoppedWithSigtstpHandsTheTerminalBackAndTakesItAgainOnFg) {
  TempDir dir;
  PtyRun run(
      dir,
      [](Console& console) {
        paintAndPlaceCursor(console, "Menu");
        while (console.readKey() != 'q') {
        }
      },
      PtyOptions{.jobControl = true});
  ASSERT_TRUE(run.showsText("Menu"));
  ASSERT_TRUE(run.keysRaw());
  run.signal(SIGTSTP);
  ASSERT_TRUE(run.showsText("Stopped"));
  expectRestored(run);
  const TerminalModel& shown = run.terminal();
  int stoppedRow = 0;
  for (int row = 1; row <= 25; ++row) {
    if (shown.rowText(row).starts_with("[1]+  Stopped")) stoppedRow = row;
  }
  ASSERT_GE(stoppedRow, 3) << "the shell's line starts at column 1 of a line of its own";
  EXPECT_EQ(shown.pcAttribute(stoppedRow, 1), -1);
  EXPECT_EQ(shown.rowText(stoppedRow - 1), std::string(80, ' '));  // the shell's own line feed
  EXPECT_EQ(shown.pcAttribute(stoppedRow - 2, 80), 0x1F) << "the screen ends just above it";

  run.continueJob();
  ASSERT_TRUE(run.readUntil([](const TerminalModel& t) {
    return t.rowText(1).starts_with("Menu") && t.pcAttribute(1, 1) == 0x1F && t.pcAttribute(25, 80) == 0x1F &&
           !t.cursorVisible();
  })) << run.terminal().rowText(24);
  EXPECT_TRUE(run.keysRaw());
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(run.terminal().rowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(run.terminal().cursorRow(), 12);
  EXPECT_EQ(run.terminal().cursorColumn(), 30);
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
  expectRestored(run);
}

TEST(TerminalSession, KeysArriveRawAndDecoded) {
  TempDir dir;
  PtyRun run(dir, [](Console& console) {
    console.clearWindow();
    console.writeText("Ready ");
    for (;;) {
      const std::uint8_t key = console.readKey();
      if (key == 'q') break;
      console.writeInteger(key);
      console.writeText(",");
    }
    console.writeText("end");
  });
  ASSERT_TRUE(run.showsText("Ready"));
  run.type(
      "\x1b[A"
      "x\x1a\x7f\r");
  ASSERT_TRUE(run.showsText("Ready 0,72,120,26,8,13,"));
  run.type("\x1b");  // a lone Escape, given after the wait
  ASSERT_TRUE(run.showsText("13,27,"));
  run.type(
      "\x1bOD"
      "q");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_TRUE(run.showsText("Ready 0,72,120,26,8,13,27,0,75,end"));
  EXPECT_TRUE(run.modesRestored());
}

TEST(TerminalSession, ResizeWhileWaitingForAKeyDrawsTheScreenAgain) {
  TempDir dir;
  PtyRun run(dir, [](Console& console) {
    paintAndPlaceCursor(console, "Menu");
    console.readKey();
  });
  ASSERT_TRUE(run.showsText("Menu"));
  const std::size_t before = run.bytes().size();
  run.resize(30, 100);
  ASSERT_TRUE(run.readUntil([&](const TerminalModel&) { return run.bytes().size() > before + 2000; }));
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.terminal().pcAttribute(25, 80), 0x1F);
  EXPECT_EQ(run.terminal().pcAttribute(25, 81), -1);
}

// A program that shows the key it gets, in a 60x20 terminal.
struct SmallTerminalRun {
  static void body(Console& console) {
    paintAndPlaceCursor(console, "Menu");
    const std::uint8_t key = console.readKey();
    console.moveCursor(1, 23);
    console.writeText("Got ");
    console.writeInteger(key);
    console.readKey();
  }
  TempDir dir;
  PtyRun run{dir, body, PtyOptions{.rows = 20, .columns = 60}};
};

TEST(TerminalSession, SmallTerminalShowsTheNoticeDropsKeysAndDrawsTheScreenOnceLargeEnough) {
  SmallTerminalRun small;
  PtyRun& run = small.run;
  ASSERT_TRUE(run.showsText("60x20; it needs 80x25."));
  run.type("x");
  ASSERT_TRUE(run.keysRead());
  const std::size_t before = run.bytes().size();
  run.resize(25, 80);
  ASSERT_TRUE(run.readUntil([&](const TerminalModel& t) { return t.rowText(1).starts_with("Menu"); }))
      << run.bytes().substr(before);
  std::printf("redraw after the notice: %zu bytes\n", run.bytes().size() - before);
  run.type("y");
  ASSERT_TRUE(run.showsText("Got 121")) << [&] {  // the x typed under the notice was dropped
    std::string rows;
    for (int row = 1; row <= 25; ++row) rows += run.terminal().rowText(row) + "\n";
    return rows;
  }();
  run.type("q");
  EXPECT_EQ(run.finish(), 0);
  expectRestored(run);
}

TEST(TerminalSession, CtrlCUnderTheNoticeEndsTheProgramAndPutsTheTerminalBack) {
  SmallTerminalRun small;
  PtyRun& run = small.run;
  ASSERT_TRUE(run.showsText("it needs 80x25."));
  run.type("\x03");
  EXPECT_EQ(run.finish(), 128 + SIGINT);
  expectRestored(run);
  EXPECT_EQ(run.terminal().cursorColumn(), 1);
  EXPECT_GE(run.terminal().cursorRow(), 2);
  EXPECT_EQ(run.terminal().rowText(run.terminal().cursorRow()), std::string(60, ' '));
}

TEST(TerminalSession, TermDecidesWhetherToDrawAndToSetCursorShapes) {
  struct TermCase {
    const char* term;
    bool draws, shapes;
  };
  const TermCase cases[] = {{"xterm-256color", true, true}, {"tmux-256color", true, true},
                            {"screen", true, true},         {"linux", true, false},
                            {"dumb", false, true},          {"", false, true}};
  for (const TermCase& c : cases) {
    EXPECT_EQ(terminalCanDraw(c.term), c.draws) << c.term;
    EXPECT_EQ(terminalTakesCursorShapes(c.term), c.shapes) << c.term;
  }
  EXPECT_FALSE(terminalCanDraw(nullptr));
}

TEST(TerminalSession, RawModeKeepsSignalsButMakesSuspendAndQuitKeys) {
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | BRKINT;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN | ECHOE;
  cooked.c_cc[VINTR] = 3;
  cooked.c_cc[VSUSP] = 26;
  cooked.c_cc[VQUIT] = 28;
  const termios raw = TerminalSession::rawModesFrom(cooked);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
  EXPECT_NE(raw.c_lflag & ISIG, 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(raw.c_oflag, cooked.c_oflag);  // output, and messages on standard error, as before
  EXPECT_EQ(raw.c_cc[VINTR], 3);
  EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
  EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
}

}  // namespace
}  // namespace pithy
