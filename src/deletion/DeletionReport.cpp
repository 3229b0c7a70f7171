#include "deletion/DeletionReport.h"

namespace tarnwick {

void DeletionReport::merge(const DeletionReport& other) {
    removed.append(other.removed);
    preserved.insert(preserved.end(), other.preserved.begin(), other.preserved.end());
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
    removedItemCount += other.removedItemCount;
    freedOnDisk += other.freedOnDisk;
    trashed.insert(trashed.end(), other.trashed.begin(), other.trashed.end());
    preservationReasons.insert(other.preservationReasons.begin(), other.preservationReasons.end());
    removedSize += other.removedSize;
    preservedSizes.insert(other.preservedSizes.begin(), other.preservedSizes.end());
    credentialsInside.insert(other.credentialsInside.begin(), other.credentialsInside.end());
}

}  // namespace tarnwick
