/*
 * Finds CD drives by reading small attribute files under the block device directory, opening no
 * device itself.
 */
#include "platform/mmsystem/drive_list.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korva::mm {
namespace {

// The first line of a kernel attribute file, without the blanks it is padded with.
std::string attribute(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    size_t b = line.find_first_not_of(" \t");
    size_t e = line.find_last_not_of(" \t\r");
    return b == std::string::npos ? "" : line.substr(b, e - b + 1);
}

}  // namespace

std::vector<DriveInfo> listCdDrives(const std::string& sysRoot, const std::string& devRoot) {
    std::vector<DriveInfo> drives;
    std::error_code ec;
    // With the error code overload, a directory that cannot be opened gives an empty list instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(sysRoot + "/class/block", ec)) {
        std::filesystem::path device = entry.path() / "device";
        // A missing attribute file reads as an empty string, so devices without a type drop out
        // here.
        if (attribute(device / "type") != "5") continue;
        drives.push_back({.path = devRoot + "/" + entry.path().filename().string(),
                          .vendor = attribute(device / "vendor"),
                          .model = attribute(device / "model")});
    }
    // Directory order is unspecified. Paths compare as text: sr10 comes before sr2.
    std::sort(drives.begin(), drives.end(), [](const DriveInfo& a, const DriveInfo& b) { return a.path < b.path; });
    return drives;
}

}  // namespace korva::mm
