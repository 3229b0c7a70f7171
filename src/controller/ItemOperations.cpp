#include "controller/ItemOperations.h"

#include "controller/TrashOperations.h"
#include "docker/DockerContainerService.h"
#include "docker/DockerImageRemovalService.h"
#include "models/ModelDeletionService.h"

namespace tarnwick {

namespace {

const std::string kDockerGone = "Docker CLI is no longer available.";

ResultAlert alert(const WorkerContext& context, bool succeeded, const std::string& message,
                  const char* success, const char* failure) {
    context.log(message);
    return ResultAlert{succeeded ? success : failure, message,
                       succeeded ? ResultOutcome::complete : ResultOutcome::errors};
}

}  // namespace

ResultAlert deleteModelOperation(const WorkerContext& context, const LocalModel& model, bool moveToTrash) {
    const OperationServices& services = *context.services;
    std::shared_ptr<TrashSession> trash;
    auto engine = operationEngine(context, moveToTrash, "Delete model " + model.name, trash);
    auto result = ModelDeletionService(services.commandRunner, engine)
                      .deleteModel(model.name, model.source, model.path);
    ResultAlert shown =
        alert(context, result.succeeded, result.message,
              moveToTrash ? "Model Moved to the Trash" : "Model Deleted", "Model Deletion Failed");
    if (trash) closeTrashSession(context, *trash, shown);
    return shown;
}

ResultAlert stopContainerOperation(const WorkerContext& context, const DockerContainer& container) {
    const OperationServices& services = *context.services;
    auto docker = services.dockerLocator->locate();
    if (!docker)
        return alert(context, false, "Could not stop " + container.name + ": " + kDockerGone, "",
                     "Stop Failed");
    auto result = DockerContainerService(services.commandRunner).stop(container, *docker);
    return alert(context, result.succeeded, result.message, "Container Stopped", "Stop Failed");
}

ResultAlert removeContainerOperation(const WorkerContext& context, const DockerContainer& container) {
    const OperationServices& services = *context.services;
    auto docker = services.dockerLocator->locate();
    if (!docker) return ResultAlert{"Removal Failed", kDockerGone, ResultOutcome::errors};
    auto result = DockerContainerService(services.commandRunner).remove(container, *docker);
    return alert(context, result.succeeded, result.message, "Container Removed", "Removal Failed");
}

ResultAlert removeImageOperation(const WorkerContext& context, const DockerImage& image) {
    const OperationServices& services = *context.services;
    auto docker = services.dockerLocator->locate();
    DockerImageRemovalResult result{false, kDockerGone};
    if (docker) {
        result = DockerImageRemovalService(services.commandRunner).remove(image, *docker);
    }
    return alert(context, result.succeeded, result.message, "Docker Image Removed", "Image Removal Failed");
}

}  // namespace tarnwick
