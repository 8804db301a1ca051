// What libcdio's NRG driver does not tell of an NRG image, read from the image's own chunks:
// which tracks are data (the driver gives every track one format) and how many tracks each
// session holds (it tells no sessions).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace korva::mm {

struct NrgLayout {
    std::vector<int> sessionTracks;  // the number of tracks of each session, in order
    std::map<int, bool> data;        // by track number: a data track
};

// Empty when `path` is no NRG image whose chunks can be read.
NrgLayout readNrgLayout(const std::string& path);

}  // namespace korva::mm
