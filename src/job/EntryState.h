#pragma once

#include <string_view>

namespace bildheber {

// Where a queue entry stands in the upload.
enum class EntryState {
    Queued,   // waits for a run
    Sending,  // the running run sends it now
    Done,     // its forum code came back
    Failed,   // its picture or its upload failed; the next run tries it again
};

// The text the queue list shows in the entry's status column.
constexpr std::string_view entryStateText(EntryState state) {
    switch (state) {
        case EntryState::Queued:
            return "-";
        case EntryState::Sending:
            return "Sende Datei...";
        case EntryState::Done:
            return "Fertig.";
        case EntryState::Failed:
            return "Error!";
    }
    return "-";
}

}  // namespace bildheber
