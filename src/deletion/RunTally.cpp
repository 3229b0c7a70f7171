#include "deletion/RunTally.h"

namespace tarnwick {

void RunTally::add(const std::string& path, const DeletionReport& report) {
    std::lock_guard lock(mutex_);
    freedOnDisk_ += report.freedOnDisk;
    removedItems_ += report.removedItemCount;
    asked_.insert(path);
    if (report == DeletionReport{}) foundGone_.insert(path);
}

std::set<std::string> RunTally::asked() const {
    std::lock_guard lock(mutex_);
    return asked_;
}

std::uint64_t RunTally::freedOnDisk() const {
    std::lock_guard lock(mutex_);
    return freedOnDisk_;
}

std::uint64_t RunTally::removedItems() const {
    std::lock_guard lock(mutex_);
    return removedItems_;
}

std::set<std::string> RunTally::foundGone() const {
    std::lock_guard lock(mutex_);
    return foundGone_;
}

}  // namespace tarnwick
