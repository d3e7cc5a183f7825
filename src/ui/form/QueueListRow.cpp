#include "ui/form/QueueListRow.h"

namespace bildheber {

QueueListRow queueListRow(const UploadEntry& entry) {
    return {entry.path,
            entry.sizeText,
            entry.pixelText,
            entry.scaleText,
            entryStateText(entry.state),
            entry.forumCode};
}

}  // namespace bildheber
