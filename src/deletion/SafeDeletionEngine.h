#pragma once

namespace tarnwick {

/// The one component that deletes. Its operations arrive with the deletion work.
class SafeDeletionEngine {
public:
    SafeDeletionEngine() = default;
};

}  // namespace tarnwick
