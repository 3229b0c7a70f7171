#include "prune/ModelsInUse.h"

#include <gtest/gtest.h>

#include "support/PipedChild.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"

namespace tarnwick {
namespace {

using testing::backdate;
using testing::PipedChild;
using testing::ScratchDirectory;
using testing::ScriptedRunner;
using testing::writeFile;

// A shell that holds `path` open for reading until its input closes.
std::vector<std::string> holding(const std::string& path) {
    return {"/bin/sh", "-c", "exec 3< \"$0\"; echo ready; read line", path};
}

TEST(ModelsInUseTest, AFileHeldOpenOrWrittenInTheLastHourKeepsTheModel) {
    ScratchDirectory scratch("in-use");
    const std::string gguf = scratch / "lmstudio/org/repo/model.gguf";
    writeFile(gguf, "weights");
    backdate(gguf, 2 * 86400);
    LocalModel model{"org/repo/model.gguf", kLMStudioSource, 7, gguf};
    const time_t now = std::time(nullptr);
    EXPECT_EQ(modelUse(model, {}, now).state, ModelUse::State::free);
    {
        PipedChild holder(holding(gguf));
        ASSERT_EQ(holder.firstLine(), "ready");
        ModelUse use = modelUse(model, {}, now);
        EXPECT_EQ(use.state, ModelUse::State::inUse);
        EXPECT_EQ(use.reason, "a process holds " + gguf + " open");
    }
    EXPECT_EQ(modelUse(model, {}, now).state, ModelUse::State::free);

    // A hub repository: the blob below it was written a minute ago.
    const std::string repo = scratch / "hub/models--org--name";
    writeFile(repo + "/blobs/abc", "fresh");
    backdate(repo + "/blobs/abc", 60);
    LocalModel hub{"org/name", kHuggingFaceSource, 5, repo};
    EXPECT_EQ(modelUse(hub, {}, now).state, ModelUse::State::inUse);
    EXPECT_NE(modelUse(hub, {}, now).reason.find("written in the last hour"), std::string::npos);
    EXPECT_EQ(modelUse({"gone", kHuggingFaceSource, 5, scratch / "hub/missing"}, {}, now).state,
              ModelUse::State::unknown);
}

TEST(ModelsInUseTest, AnOllamaModelIsInUseWhenLoadedOrABlobIsHeldAndUnknownWhenOllamaCannotSay) {
    ScratchDirectory scratch("in-use-ollama");
    testing::PlantedOllamaStore store(scratch / "models");
    std::string config = store.blob("config"), layer = store.blob("layer");
    std::string manifest = store.manifest("llama3", "latest", config, {layer});
    backdate(manifest, 86400);
    LocalModel model{"llama3:latest", kOllamaSource, 11, manifest};
    const time_t now = std::time(nullptr);
    EXPECT_EQ(modelUse(model, {}, now).state, ModelUse::State::free);
    EXPECT_EQ(modelUse(model, {true, {"llama3:latest"}, ""}, now),
              (ModelUse{ModelUse::State::inUse, "loaded in Ollama"}));
    // Ollama takes a name in any case, and lists it as it was asked for.
    EXPECT_EQ(modelUse(model, {true, {"Llama3:Latest"}, ""}, now).state, ModelUse::State::inUse);
    EXPECT_EQ(modelUse(model, {false, {}, "ollama ps did not answer in time"}, now),
              (ModelUse{ModelUse::State::unknown, "ollama ps did not answer in time"}));
    PipedChild holder(holding(store.blobPath(layer)));
    ASSERT_EQ(holder.firstLine(), "ready");
    EXPECT_EQ(modelUse(model, {}, now).state, ModelUse::State::inUse);
}

TEST(ModelsInUseTest, OllamaPsIsReadAndEveryOtherAnswerIsNamed) {
    const struct {
        const char* name;
        CommandResult answer;
        LoadedModels expected;
    } cases[] = {
        {"Two loaded",
         ScriptedRunner::ok("NAME             ID              SIZE      PROCESSOR    UNTIL\n"
                            "llama3:latest    365c0bd3c000    6.7 GB    100% GPU     4 minutes from now\n"
                            "qwen2:7b         abcdef012345    5.1 GB    100% CPU     Forever\n"),
         {true, {"llama3:latest", "qwen2:7b"}, ""}},
        {"None loaded", ScriptedRunner::ok("NAME    ID    SIZE    PROCESSOR    UNTIL\n"), {true, {}, ""}},
        {"No server",
         ScriptedRunner::failed("Error: could not connect to ollama app, is it running?"),
         {true, {}, ""}},
        {"No ollama",
         ScriptedRunner::failed("env: 'ollama': No such file or directory", 127),
         {true, {}, ""}},
        {"Some other failure",
         ScriptedRunner::failed("Error: something broke"),
         {false, {}, "ollama ps failed: Error: something broke"}},
        {"An answer of another shape",
         ScriptedRunner::ok("{\"models\":[]}\n"),
         {false, {}, "ollama ps printed no list it could read"}},
        {"No answer in time",
         {"", "", -1, true, std::nullopt},
         {false, {}, "ollama ps did not answer in time"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRunner runner;
        runner.answer("ps", c.answer);
        LoadedModels loaded = ollamaLoadedModels(runner, 7);
        EXPECT_EQ(loaded.known, c.expected.known);
        EXPECT_EQ(loaded.names, c.expected.names);
        if (!c.expected.known) {
            EXPECT_EQ(loaded.reason.rfind(c.expected.reason.substr(0, 20), 0), 0u) << loaded.reason;
        }
        ASSERT_EQ(runner.runs().size(), 1u);
        EXPECT_EQ(runner.runs()[0].arguments, (std::vector<std::string>{"ollama", "ps"}));
        EXPECT_EQ(runner.runs()[0].timeout, 7);
    }
}

}  // namespace
}  // namespace tarnwick
