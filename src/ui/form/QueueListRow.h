#pragma once

#include <array>
#include <iterator>
#include <string_view>

#include "job/UploadEntry.h"
#include "ui/form/FormLayout.h"

namespace bildheber {

// The texts an entry shows in the queue list's row, one per column of kQueueListColumns.
using QueueListRow = std::array<std::string_view, std::size(kQueueListColumns)>;
QueueListRow queueListRow(const UploadEntry& entry);

}  // namespace bildheber
