// A CD audio service for tests and benchmarks only: korva-cdd's own code (its loop, the
// device service, the disc engine, the drive class of real drives from cdio_open on), with
// one difference: a CUE sheet it is asked to open is a disc in a CD drive, read through
// libcdio's BIN/CUE driver under the faults the test steers over the control socket named
// by KORVA_FAULT_CONTROL (fault_control.h). Every other drive value is selected as
// korva-cdd selects it. It is built beside the tests, named korva-cdd in a folder of its
// own, and never installed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/mmsystem/cd_device.h"
#include "platform/mmsystem/cdio_drive.h"
#include "platform/mmsystem/drive_select.h"
#include "platform/mmsystem/service/service_main.h"
#include "platform/mmsystem/watched_drive.h"
#include "tests/real/drive_faults/fault_control.h"

namespace {

using namespace korva;

bool isCueSheet(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".cue") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* control = std::getenv(faults::kControlVariable);
    if (!control || !*control) {
        std::fprintf(stderr, "korva-cdd (faults): %s names no control socket\n", faults::kControlVariable);
        return 2;
    }
    auto f = std::make_shared<mm::testing::Faults>();
    if (!faults::serveControl(control, f)) {
        std::fprintf(stderr, "korva-cdd (faults): cannot listen at %s\n", control);
        return 1;
    }
    cdd::DeviceOptions options;
    options.select = [f](const std::string& value, const std::string& base) -> kernel::Status<> {
        std::string path = value.empty() || value.front() == '/' ? value : base + "/" + value;
        if (!isCueSheet(path)) return mm::selectDrive(value, base);
        // As a device path is opened: the drive's slow calls on a thread of their own, read
        // at the default speed of 2x.
        mm::DriveOpen d = mm::openCdioDrive(path, mm::testing::faultyCalls(f), 2);
        if (d.drive) d.drive = mm::watchDrive(std::move(d.drive));
        kernel::Status<> status = d.status;
        mm::inProcessDevice().useDrive(std::move(d));
        return status;
    };
    return cdd::serviceMain(argc, argv, std::move(options));
}
