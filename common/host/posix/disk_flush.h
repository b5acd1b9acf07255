// SPDX-License-Identifier: MIT
// Sending a file's or a folder's contents from the page cache to the disk on a POSIX host, for
// every file the suite puts in place or keeps (host_files.cc, backup_file.cc).
#pragma once

namespace pithy {

// A power cut soon after a rename can otherwise leave the new name on an empty file on file
// systems that do not write out a renamed file's data first (XFS, ext4 mounted with
// noauto_da_alloc). A file system that cannot flush (EINVAL, ENOTSUP) leaves nothing to wait for.
// 0 when done, else the host's error.
int flushToDisk(int fd);

}  // namespace pithy
