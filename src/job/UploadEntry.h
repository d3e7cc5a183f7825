#pragma once

#include <string>

#include "job/EntryState.h"

namespace bildheber {

// One row of the upload queue, its columns in order.
struct UploadEntry {
    std::string path;
    std::string sizeText;                   // "1464 KB"
    std::string pixelText;                  // "4000x3000"
    std::string scaleText;                  // "10%"
    EntryState state = EntryState::Queued;  // shown as entryStateText(state)
    std::string forumCode;
};

}  // namespace bildheber
