/*
 * Judges whether a model may be removed right now, from three kinds of evidence: the names `ollama
 * ps` lists, how recently the model's files were written, and whether a process holds one open.
 * ollamaLoadedModels turns the command's output into a LoadedModels value, which the caller hands
 * to modelUse, so one answer can serve many models. modelUse asks that value first for Ollama
 * models, then gathers the files with modelFiles and looks at those. A question that modelFiles or
 * the open-file lookup cannot answer ends as unknown with a reason, not as free.
 */
#include "prune/ModelsInUse.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "models/ModelStoreKind.h"
#include "models/StoreReclaim.h"
#include "models/ollama/OllamaManifestSizer.h"
#include "models/ollama/OllamaRemoval.h"
#include "platform/OpenFileHolders.h"
#include "platform/SmallFile.h"

namespace tarnwick {

namespace {

constexpr time_t kRecentWrite = 3600;

// The regular files of the model: an Ollama model's manifest and blobs, else everything below its
// path (links not followed). None, with why, when they cannot all be listed.
bool modelFiles(const LocalModel& model, std::vector<OpenFileQuestion>& files, std::string& why) {
    // Fails only when lstat does. A folder or link succeeds without being added, so an empty
    // `files` after adding the model's own path means that the path is no regular file.
    auto add = [&files](const std::string& path) {
        OpenFileQuestion question{path, {}};
        if (lstat(path.c_str(), &question.info) != 0) return false;
        if (S_ISREG(question.info.st_mode)) files.push_back(std::move(question));
        return true;
    };
    if (model.store() == ModelStoreKind::ollama) {
        // The model's path is its manifest here; the blobs it names lie elsewhere in the store, so
        // both the blob names and the store's root are needed before a file can be asked about.
        auto text = readSmallRegularFile(model.path, OllamaManifestSizer::kMaximumManifestBytes);
        auto blobs = text ? OllamaManifestSizer::blobNames(*text) : std::nullopt;
        auto store = ollamaStoreHoldingManifest(model.path);
        if (!blobs || !store || !add(model.path)) {
            why = "its manifest could not be read";
            return false;
        }
        // A blob that is not there is not in use.
        for (const auto& blob : *blobs) (void)add(*store + "/blobs/" + blob);
        return true;
    }
    if (!add(model.path)) {
        why = model.path + ": could not be looked at";
        return false;
    }
    if (!files.empty()) return true;  // one file, such as a GGUF
    std::error_code error;
    // A folder that cannot be opened sets `error` and leaves `walk` equal to `end`; the loop is
    // then skipped and the check after it reports the failure. A failed increment ends up there
    // too.
    std::filesystem::recursive_directory_iterator walk(model.path, error), end;
    for (; walk != end; walk.increment(error)) {
        if (error) break;
        if (files.size() > kMaximumModelFilesLooked) {
            why = "more than " + std::to_string(kMaximumModelFilesLooked) + " files";
            return false;
        }
        // Links and folders cannot be held open as weights; the entry's type comes with the listing.
        std::error_code typeError;
        // When the type cannot be read, the entry still goes to `add`, whose lstat decides whether
        // it is a regular file.
        bool regular = walk->symlink_status(typeError).type() == std::filesystem::file_type::regular;
        if (regular || typeError) (void)add(walk->path().string());
    }
    if (error) {
        why = model.path + ": " + error.message();
        return false;
    }
    return true;
}

// Ollama finds a model by its name without regard to case, so `ollama ps` may spell it otherwise.
bool loadedIn(const LocalModel& model, const LoadedModels& loaded) {
    // A listed name may carry a default tag the model's name lacks: a model "Llama3" matches a
    // listed "llama3:latest", but not "llama3:8b".
    const std::string name = lowercase(model.name);
    return std::any_of(loaded.names.begin(), loaded.names.end(), [&](const std::string& listed) {
        const std::string shown = lowercase(listed);
        return shown == name || shown == name + ":latest";
    });
}

}  // namespace

LoadedModels ollamaLoadedModels(const CommandExecuting& commands, double timeout) {
    CommandResult result = commands.run("/usr/bin/env", {"ollama", "ps"}, timeout);
    LoadedModels loaded;
    // env says 127 when there is no ollama to run.
    if (result.launchError || result.exitCode == 127) return loaded;
    // Tested before the exit code, because ShellCommandRunner gives a child it stopped the number
    // of the signal that ended it, which would read as an ordinary failure below.
    if (result.timedOut) return {false, {}, "ollama ps did not answer in time"};
    if (result.exitCode != 0) {
        const std::string& said = result.stderrText;
        // A failure with one of these phrases means that no server runs, so nothing is loaded.
        // Other failures leave the answer unknown.
        bool noServer = said.find("could not connect") != std::string::npos ||
                        said.find("not running") != std::string::npos ||
                        said.find("connection refused") != std::string::npos;
        if (noServer) return loaded;
        return {false, {}, "ollama ps failed: " + result.diagnostic()};
    }
    std::istringstream lines(result.stdoutText);
    std::string line;
    // The header tells an empty list from no answer: a header without rows means nothing is
    // loaded, while empty output is unknown. ShellCommandRunner also hands over empty text for
    // output that is not UTF-8.
    if (!std::getline(lines, line) || line.rfind("NAME", 0) != 0)
        return {false, {}, "ollama ps printed no list it could read"};
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name) loaded.names.insert(name);
    }
    return loaded;
}

ModelUse modelUse(const LocalModel& model, const LoadedModels& loaded, time_t now) {
    if (model.store() == ModelStoreKind::ollama) {
        // Comes before the file checks, so that quiet files alone cannot make an Ollama model free
        // while its server's answer is missing.
        if (!loaded.known) return {ModelUse::State::unknown, loaded.reason};
        if (loadedIn(model, loaded)) return {ModelUse::State::inUse, "loaded in Ollama"};
    }
    std::vector<OpenFileQuestion> files;
    std::string why;
    if (!modelFiles(model, files, why)) return {ModelUse::State::unknown, why};
    for (const auto& file : files) {
        // With `now` at 10000, a file written at 6401 counts as recent and one written at 6400
        // does not. A time in the future counts as recent too.
        if (file.info.st_mtime > now - kRecentWrite)
            return {ModelUse::State::inUse, file.path + " was written in the last hour"};
    }
    // Answers are matched to files by index. Two passes are needed so that a definite "yes" beats
    // an earlier "unknown": {unknown, yes} gives inUse.
    HeldOpenAnswer held = filesHeldOpen(files);
    for (size_t i = 0; i < files.size() && i < held.files.size(); ++i) {
        if (held.files[i] == HeldOpen::yes)
            return {ModelUse::State::inUse, "a process holds " + files[i].path + " open"};
    }
    // An answer list shorter than `files` counts as unknown for the rest: with three files and two
    // answers, the third file stops the model from being free.
    for (size_t i = 0; i < files.size(); ++i) {
        if (i >= held.files.size() || held.files[i] == HeldOpen::unknown)
            return {ModelUse::State::unknown,
                    held.reason.empty() ? "open files could not be looked up" : held.reason};
    }
    return {ModelUse::State::free, ""};
}

}  // namespace tarnwick
