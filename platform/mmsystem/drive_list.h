// The machine's CD drives as the kernel lists them, with the maker's and the model's names
// the drive gives, for the user to choose one by its device path.
#pragma once

#include <string>
#include <vector>

namespace korva::mm {

struct DriveInfo {
    std::string path;  // the device, /dev/sr0
    std::string vendor;
    std::string model;
};

// The drives among the block devices in `sysRoot`/class/block (SCSI type 5, a CD or DVD
// drive), by name, each as `devRoot`/NAME. Read from the kernel's files, so that a drive the
// user may not open is listed too.
std::vector<DriveInfo> listCdDrives(const std::string& sysRoot = "/sys", const std::string& devRoot = "/dev");

}  // namespace korva::mm
