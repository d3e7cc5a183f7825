#include "ui/form/QueueListRow.h"

namespace bildheber {

QueueListRow queueListRow(const UploadEntry& entry) {
    return {entry.path,      entry.sizeText, entry.pixelText,
            entry.scaleText, entry.status,   entry.forumCode};
}

}  // namespace bildheber
