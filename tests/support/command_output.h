// SPDX-License-Identifier: MIT
// What a shell command prints, for the tests that drive tmux or a browser from the shell.
#pragma once

#include <string>

namespace pithy::testing {

// The standard output of `command` run by /bin/sh; empty when it could not be started.
std::string commandOutput(const std::string& command);

}  // namespace pithy::testing
