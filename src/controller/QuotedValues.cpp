#include "controller/QuotedValues.h"

#include "controller/UninstallerViewModel.h"

namespace tarnwick {

namespace {

// Only a value with a line feed is escaped differently inside a text of several lines.
class Collector {
public:
    Collector& add(const std::string& value) {
        if (value.find('\n') != std::string::npos) values_.push_back(value);
        return *this;
    }
    Collector& add(const std::vector<std::string>& values) {
        for (const auto& value : values) add(value);
        return *this;
    }
    Collector& add(const AppInfo& app) { return add(app.name).add(app.displayName); }
    Collector& add(const LocalModel& model) { return add(model.name).add(model.path); }
    Collector& add(const DockerContainer& c) { return add(c.name).add(c.id).add(c.image).add(c.status); }
    Collector& add(const DockerImage& image) {
        return add(image.imageID).add(image.tags).add(image.displayName()).add(image.connection.displayName);
    }
    template <typename T>
    Collector& addAll(const std::vector<T>& items) {
        for (const auto& item : items) add(item);
        return *this;
    }
    std::vector<std::string> values() && { return std::move(values_); }

private:
    std::vector<std::string> values_;
};

}  // namespace

std::vector<std::string> quotedValues(const UninstallerViewModel& controller) {
    Collector collector;
    collector.addAll(controller.apps())
        .addAll(controller.localModels())
        .addAll(controller.containers())
        .addAll(controller.dockerImages());
    return std::move(collector).values();
}

std::vector<std::string> quotedValues(const PendingConfirmation& pending) {
    Collector collector;
    std::visit(
        [&](const auto& action) {
            using Action = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Action, PendingConfirmation::Apps>) {
                collector.addAll(action.apps);
            } else if constexpr (std::is_same_v<Action, PendingConfirmation::Model>) {
                collector.add(action.model);
            } else if constexpr (std::is_same_v<Action, PendingConfirmation::Container>) {
                collector.add(action.container);
            } else if constexpr (std::is_same_v<Action, PendingConfirmation::Image>) {
                collector.add(action.image);
            } else if constexpr (std::is_same_v<Action, PendingConfirmation::Prune>) {
                collector.addAll(action.selection.models).addAll(action.selection.images);
            }
        },
        pending.action);
    return std::move(collector).values();
}

}  // namespace tarnwick
