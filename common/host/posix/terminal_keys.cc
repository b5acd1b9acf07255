#include "common/host/posix/terminal_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pithy {

std::optional<std::uint8_t> TerminalKeys::nextKey() {
  for (;;) {
    if (const auto key = decoder_.next()) return key;
    if (ended_) return std::nullopt;
    readMore();
  }
}

// Waits for bytes (without end, or for the rest of an open sequence) and feeds them; a wait that
// runs out closes the sequence, a hang-up or a read error ends the input.
void TerminalKeys::readMore() {
  pollfd ready{fd_, POLLIN, 0};
  const int waitMillis = decoder_.waitingForMore() ? KeyDecoder::escapeWaitMillis : -1;
  const int polled = ::poll(&ready, 1, waitMillis);
  if (polled < 0) {
    if (errno == EINTR) {
      if (onWake_) onWake_();
      return;
    }
    ended_ = true;
  } else if (polled == 0) {
    decoder_.timeout();
    return;
  } else {
    char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)));
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    ended_ = true;
  }
  decoder_.timeout();
}

}  // namespace pithy
