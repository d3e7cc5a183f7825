#include "job/EntryState.h"

#include <gtest/gtest.h>

namespace bildheber {
namespace {

TEST(EntryStateText, IsTheTextOfTheQueueListsStatusColumn) {
    struct Case {
        EntryState state;
        const char* shown;
    } cases[] = {
        {EntryState::Queued, "-"},
        {EntryState::Sending, "Sende Datei..."},
        {EntryState::Done, "Fertig."},
        {EntryState::Failed, "Error!"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entryStateText(c.state), c.shown);
    }
}

}  // namespace
}  // namespace bildheber
