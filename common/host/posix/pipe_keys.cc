#include "common/host/posix/pipe_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace pithy {
namespace {

constexpr std::uint8_t escapeByte = 0x1B;
constexpr std::uint8_t enterKey = 13;
constexpr std::uint8_t scanRight = 77;
constexpr std::uint8_t scanLeft = 75;

}  // namespace

std::optional<std::uint8_t> PipeKeys::nextKey() {
  if (scanCode_) return std::exchange(scanCode_, std::nullopt);
  const std::optional<std::uint8_t> byte = nextByte(waitWithoutEnd);
  if (!byte) return std::nullopt;
  if (*byte == '\n') return enterKey;
  if (*byte != escapeByte) return byte;
  const std::optional<std::uint8_t> second = nextByte(escapeWaitMillis);
  if (!second) return escapeByte;
  if (*second != '[') {
    unread(*second);
    return escapeByte;
  }
  const std::optional<std::uint8_t> third = nextByte(escapeWaitMillis);
  if (third == 'C' || third == 'D') {
    scanCode_ = *third == 'C' ? scanRight : scanLeft;
    return std::uint8_t{0};
  }
  // Not an arrow: the bytes are keys as they came.
  if (third) unread(*third);
  unread('[');
  return escapeByte;
}

std::optional<std::uint8_t> PipeKeys::nextByte(int waitMillis) {
  if (!unread_.empty()) {
    const std::uint8_t byte = unread_.front();
    unread_.pop_front();
    return byte;
  }
  while (!ended_) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = ::poll(&ready, 1, waitMillis);
    if (polled == 0) return std::nullopt;
    if (polled < 0 && errno == EINTR) continue;
    unsigned char bytes[256];
    const ssize_t n = ::read(fd_, bytes, sizeof bytes);
    if (n > 0) {
      for (ssize_t i = n - 1; i > 0; --i) unread_.push_front(bytes[i]);
      return bytes[0];
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    ended_ = true;
  }
  return std::nullopt;
}

}  // namespace pithy
