// Opening the files of a disc image (its CUE sheet or TOC file, the files its tracks lie
// in): a regular file only, checked without ever waiting on a FIFO or a device, so that a
// name planted in a sheet cannot hold the service.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/fd.h"
#include "platform/kernel/status.h"

namespace korva::mm {

struct RegularFile {
    kernel::Fd fd;  // not ok when the file cannot be used; `status` then says why
    uint64_t size = 0;
    kernel::Status<> status;  // the code is errno (EINVAL: not a regular file)
};
RegularFile openRegularFile(const std::string& path);

// The whole text of a small file of an image (`kind`: "CUE sheet", "TOC file") of at most
// `limit` bytes into `text`, or why it cannot be had.
kernel::Status<> readSmallFile(const std::string& path, size_t limit, const char* kind, std::string& text);

}  // namespace korva::mm
