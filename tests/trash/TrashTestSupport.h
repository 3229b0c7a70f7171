#pragma once

#include <memory>
#include <string>

#include "deletion/SafeDeletionEngine.h"
#include "platform/UserLocations.h"
#include "trash/TrashJournal.h"
#include "trash/TrashSession.h"

namespace tarnwick::testing {

/// A log that drops what it is given.
inline void noLog(const std::string&) {}

/// A home of its own for one trash test: its home trash and its journal live inside `home`.
struct TrashHome {
    explicit TrashHome(const std::string& home)
        : locations(UserLocations::fromEnvironment({}, home)), journal(TrashJournal::forUser(locations)) {}

    [[nodiscard]] std::shared_ptr<TrashSession> session(TrashSession::StageHook hook = {}) const {
        return std::make_shared<TrashSession>(locations, journal, "test", std::time(nullptr),
                                              std::move(hook));
    }
    [[nodiscard]] std::string trash() const { return locations.dataHome + "/Trash"; }

    UserLocations locations;
    TrashJournal journal;
};

}  // namespace tarnwick::testing
