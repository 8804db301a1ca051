// Opening the files of a disc image (its CUE sheet or TOC file, the files its tracks lie
// in): a regular file only, checked without ever waiting on a FIFO or a device, so that a
// name planted in a sheet cannot hold the service.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kernel/fd.h"

namespace korva::mm {

struct RegularFile {
    kernel::Fd fd;  // not ok when the file cannot be used; `error` then says why
    uint64_t size = 0;
    std::string error;
};
RegularFile openRegularFile(const std::string& path);

// Reads what is left of an open file into `text`; false on a read error or when it holds
// more than `limit` bytes.
bool readAll(int fd, size_t limit, std::string& text);

// The whole text of a small file of an image (a CUE sheet, a TOC file) of at most `limit`
// bytes into `text`; an empty result, or what went wrong.
std::string readSmallFile(const std::string& path, size_t limit, std::string& text);

}  // namespace korva::mm
