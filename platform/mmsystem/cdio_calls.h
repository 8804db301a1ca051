// The calls the CD drive class makes of libcdio, libcdio-paranoia and the kernel, in one
// table. The drive's code runs unchanged over another table: over libcdio's own image
// drivers in place of a device (the tests' and the bench's drive on a BIN/CUE or NRG image),
// or over one that fails or holds some of the calls as a worn disc or a slow drive would.
#pragma once

#include <cdio/cdio.h>
#include <cdio/paranoia/paranoia.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korva::mm {

struct CdioCalls {
    // The drive's state from the kernel: a CDS_ value (CDS_DISC_OK, CDS_TRAY_OPEN,
    // CDS_NO_DISC, ...), or -1 with errno set when the device cannot be asked. `*changed` is
    // set when the disc has changed since the last call.
    std::function<int(const std::string& path, bool* changed)> status;
    // A handle on the disc in the drive; null when there is none to be had.
    std::function<CdIo_t*(const std::string& path)> open;
    std::function<discmode_t(CdIo_t*)> discMode;
    // CDIO_INVALID_TRACK when the table of contents cannot be read.
    std::function<track_t(CdIo_t*)> trackCount;
    // Whether track `t` is an audio track.
    std::function<bool(CdIo_t*, track_t t)> trackAudio;
    // The first sector of the disc's last session (0 on a disc of one session); false when
    // the drive cannot tell.
    std::function<bool(CdIo_t*, lsn_t* start)> lastSession;
    // The sector at paranoia's place (`lsn`, for whoever stands in), moving it on; null when
    // none could be had. `*damaged` is set when paranoia reports it could not read it whole.
    std::function<int16_t*(cdrom_paranoia_t*, lsn_t lsn, bool* damaged)> paranoiaRead;
    // `count` raw sectors from `lsn`, where paranoia cannot be used.
    std::function<driver_return_code_t(CdIo_t*, void* out, lsn_t lsn, uint32_t count)> readSectors;
    // The drive's read speed in multiples of 1x (audio needs 1x); false when refused.
    std::function<bool(CdIo_t*, int speed)> setSpeed;
    std::function<bool(const std::string& path)> eject;
    std::function<bool(const std::string& path)> closeTray;
    // A disc is reported only once the drive has called it present this long; the drive is
    // asked at most once in `pollMs`.
    int64_t settleMs = 1000;
    int64_t pollMs = 200;
};

// libcdio's and the kernel's calls on a device.
std::shared_ptr<const CdioCalls> deviceCalls();
// libcdio's calls on an image through `driver` (DRIVER_BINCUE, DRIVER_NRG): the image stands
// as a disc in a drive that has it from the start and is asked at once; eject and close
// succeed and change nothing. An NRG image's track formats and sessions are read from its
// own chunks, which libcdio's NRG driver does not tell.
std::shared_ptr<CdioCalls> imageCalls(driver_id_t driver);

}  // namespace korva::mm
