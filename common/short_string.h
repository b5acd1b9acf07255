// SPDX-License-Identifier: MIT
// ShortString: text of at most N characters, as every string of the suite is stored.
//
// A ShortString holds single-byte code page 437 characters in a fixed buffer of N bytes and a
// length. Anything assigned or appended beyond N characters is cut off, which is the rule the
// configuration fields, the quote lines (N = 80) and the screen texts all rely on.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pithy {

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a ShortString has a one-byte length");

 public:
  static constexpr std::size_t capacity = N;

  ShortString() = default;
  ShortString(std::string_view text) { assign(text); }  // NOLINT: assignment from text is the norm

  ShortString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  void assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), N));
    std::copy_n(text.data(), length_, chars_.data());
  }

  void append(std::string_view text) {
    const std::size_t room = N - length_;
    const std::size_t taken = std::min(text.size(), room);
    std::copy_n(text.data(), taken, chars_.data() + length_);
    length_ = static_cast<std::uint8_t>(length_ + taken);
  }

  void append(char c) { append(std::string_view(&c, 1)); }

  void clear() { length_ = 0; }
  void removeLast() {
    if (length_ > 0) --length_;
  }

  std::string_view view() const { return std::string_view(chars_.data(), length_); }
  std::string str() const { return std::string(view()); }
  std::size_t length() const { return length_; }
  bool empty() const { return length_ == 0; }
  bool full() const { return length_ == N; }
  char front() const { return chars_[0]; }
  char back() const { return chars_[length_ - 1]; }
  char operator[](std::size_t i) const { return chars_[i]; }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, N> chars_{};
  std::uint8_t length_ = 0;
};

}  // namespace pithy
