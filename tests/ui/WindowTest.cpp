// The real QML window over a controller on a scratch HOME, with an injected catalogue and runner
// doubles, on the offscreen platform. Each main state is also rendered to a PNG for people to see.
#include <QtQml/qqmlextensionplugin.h>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest/QtTest>

#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

#include "controller/UninstallerViewModel.h"
#include "platform/ByteCount.h"
#include "platform/HomeDirectory.h"
#include "support/FixedProcesses.h"
#include "support/LockedFolder.h"
#include "support/PlantedModelStores.h"
#include "support/ScratchHome.h"
#include "support/ScriptedRunner.h"
#include "support/TestCatalogue.h"
#include "support/TreeSnapshot.h"
#include "ui/FrameOnScreen.h"
#include "ui/PruneSheet.h"
#include "ui/QtMainQueue.h"
#include "ui/ShownOrder.h"
#include "ui/ShownText.h"
#include "ui/SpaceBreakdown.h"
#include "ui/SymbolGlyphs.h"
#include "ui/TarnwickBridge.h"
#include "ui/WarmPalette.h"

Q_IMPORT_QML_PLUGIN(TarnwickPlugin)

namespace tarnwick {

// How long a wait for the window or the worker may take before it fails: generous, since under the
// sanitizers on a loaded machine a plan or a rescan takes seconds; a wait that succeeds returns at once.
constexpr int kEventTimeout = 60000;

struct NoDocker : DockerExecutableLocating {
    std::optional<std::string> locate() const override { return std::nullopt; }
};

struct FakeDocker : DockerExecutableLocating {
    std::optional<std::string> locate() const override { return "/fake/docker"; }
};

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::ScratchDirectory> root_;
    std::shared_ptr<testing::ScriptedRunner> runner_;
    std::shared_ptr<UninstallerViewModel> controller_;
    std::unique_ptr<TarnwickBridge> bridge_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;

    std::string at(const std::string& path) const { return testing::rootedPath(root_->path(), path); }

    // Holds runs whose arguments contain `word` ("version": the first scan) until released.
    struct HeldRunner : CommandExecuting {
        std::shared_ptr<testing::ScriptedRunner> inner;
        std::string word = "version";
        std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
        CommandResult run(const std::string& e, const std::vector<std::string>& a, double t) const override {
            if (std::find(a.begin(), a.end(), word) != a.end()) {
                while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return inner->run(e, a, t);
        }
    };
    std::shared_ptr<HeldRunner> held_;

    // Set before start(): what the next window's fixture holds.
    std::string holdWord_ = "version";
    bool longNames_ = false;
    int npmErrorLines_ = 1;
    std::unique_ptr<testing::LockedFolder> locked_;
    std::vector<std::string> shownInFiles_;

    // One node of the accessibility tree as a screen reader reads it.
    struct Accessed {
        QAccessible::Role role;
        QString name;
        QAccessible::State state;
    };
    // Every node a screen reader presents (those not marked invisible) from the window's root.
    QList<Accessed> accessibilityTree() const {
        QList<Accessed> found;
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window_);
        if (!root) return found;
        QList<QAccessibleInterface*> pending{root};
        while (!pending.isEmpty()) {
            QAccessibleInterface* node = pending.takeFirst();
            if (!node || !node->isValid()) continue;
            if (!node->state().invisible)
                found.push_back({node->role(), node->text(QAccessible::Name), node->state()});
            for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
        }
        return found;
    }
    static const Accessed* findAccessed(const QList<Accessed>& tree, QAccessible::Role role,
                                        const QString& name) {
        for (const auto& node : tree) {
            if (node.role == role && node.name == name) return &node;
        }
        return nullptr;
    }

    // Names long enough to reach every row's buttons.
    static std::string longText(const std::string& start, size_t size) {
        std::string text = start;
        for (int part = 0; text.size() < size; ++part) text += "-segment" + std::to_string(part);
        return text;
    }

    void start(bool withDocker = false, bool holdFirstScan = false, bool npmFails = false,
               bool daemonDown = false) {
        root_ = std::make_unique<testing::ScratchDirectory>("window");
        testing::writeFile(at("~/.local/bin/claude"), "#!/bin/sh\n", 0755);
        testing::writeFile(at("~/.claude/.credentials.json"), "secret");
        testing::writeFile(at("~/.claude/settings.json"), "{}");
        testing::makeDirectories(at("~/.ollama"));
        // Model stores are found under the real HOME, which is this test's scratch home.
        testing::writeFile(
            testing::scratchHome() + "/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest",
            R"({"config":{"size":1000000},"layers":[{"size":4660000000}]})");
        testing::writeFile(testing::scratchHome() + "/.cache/lm-studio/models/pub/m/q4.gguf", "");
        if (longNames_) {
            testing::writeFile(testing::scratchHome() + "/.cache/huggingface/hub/models--" +
                                   longText("organisation--a-model-name", 200) + "/blobs/weights",
                               std::string(2048, 'w'));
            // A system copy this user may not remove, beside the data in the home.
            testing::writeFile(at("/usr/bin/ollama"), "#!/bin/sh\n", 0755);
            locked_ = std::make_unique<testing::LockedFolder>(at("/usr/bin"));
        }
        runner_ = std::make_shared<testing::ScriptedRunner>();
        std::string npmError;
        for (int line = 1; line <= npmErrorLines_; ++line)
            npmError += line == 1 ? "npm ERR! code EACCES\n"
                                  : "npm ERR! path /usr/lib/node_modules/" + std::to_string(line) + "\n";
        runner_->answer("uninstall", npmFails ? testing::ScriptedRunner::failed(npmError)
                                              : testing::ScriptedRunner::ok(""));
        runner_->answer("-axo", testing::ScriptedRunner::ok("    1     0 init /sbin/init\n"));
        std::string id(64, '1'), image = "sha256:" + std::string(64, 'a'),
                                 other = "sha256:" + std::string(64, 'b');
        runner_->answer("show", testing::ScriptedRunner::ok("default\n"));
        runner_->answer("version",
                        daemonDown ? testing::ScriptedRunner::failed("Cannot connect to the Docker daemon at "
                                                                     "unix:///var/run/docker.sock.\n")
                                   : testing::ScriptedRunner::ok("28.0.0\n"));
        runner_->answer("inspect", testing::ScriptedRunner::ok(image + "\n"));
        std::string container = longNames_ ? longText("web-frontend", 120) : "web";
        std::string repository = longNames_ ? "registry.example.com/" + longText("team/app", 90) : "app";
        runner_->answer("container", testing::ScriptedRunner::ok(R"({"ID":")" + id + R"(","Names":")" +
                                                                 container + R"(","Image":")" + repository +
                                                                 R"(:latest","Status":"Up 2 hours"})"
                                                                 "\n"));
        runner_->answer(
            "image", testing::ScriptedRunner::ok(R"({"ID":")" + image + R"(","Repository":")" + repository +
                                                 R"(","Tag":"latest","Size":"72.8MB"})"
                                                 "\n" +
                                                 R"({"ID":")" + other +
                                                 R"(","Repository":"<none>","Tag":"<none>","Size":"1.2MB"})"
                                                 "\n"));
        UninstallerViewModel::Configuration configuration;
        configuration.catalogue = testing::catalogueRootedAt(root_->path());
        configuration.processAliveChecker = testing::fixedProcesses();
        if (longNames_) {
            for (auto& entry : configuration.catalogue.displayEntries) {
                if (entry.name == "Claude Code")
                    entry.displayName = longText("Claude Code (CLI) with a long name", 900);
            }
        }
        held_ = std::make_shared<HeldRunner>();
        held_->inner = runner_;
        held_->word = holdWord_;
        *held_->released = !holdFirstScan;
        configuration.commandRunner = held_;
        if (withDocker) {
            configuration.dockerLocator = std::make_shared<FakeDocker>();
        } else {
            configuration.dockerLocator = std::make_shared<NoDocker>();
        }
        configuration.exitProcess = [](int) {};
        controller_ = UninstallerViewModel::create(std::make_shared<QtMainQueue>(qApp), configuration);
        bridge_ = std::make_unique<TarnwickBridge>(controller_);
        // The desktop's file manager is never asked: what it would be shown is kept.
        shownInFiles_.clear();
        bridge_->setFileManager([this](const std::string& path) { shownInFiles_.push_back(path); });
        engine_ = std::make_unique<QQmlApplicationEngine>();
        engine_->setInitialProperties({{"bridge", QVariant::fromValue(bridge_.get())}});
        engine_->load(QUrl(QStringLiteral("qrc:/Tarnwick/qml/Main.qml")));
        QVERIFY(!engine_->rootObjects().isEmpty());
        window_ = qobject_cast<QQuickWindow*>(engine_->rootObjects().first());
        QVERIFY(window_);
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void stop() {
        engine_.reset();
        bridge_.reset();
        controller_.reset();
        locked_.reset();
        root_.reset();
        if (longNames_) testing::removeTree(testing::scratchHome() + "/.cache/huggingface");
        holdWord_ = "version";
        longNames_ = false;
        npmErrorLines_ = 1;
    }

    // Every item on the window's scene, loaded views included.
    QList<QQuickItem*> items() const {
        QList<QQuickItem*> found{window_->contentItem()};
        for (qsizetype i = 0; i < found.size(); ++i) found += found[i]->childItems();
        return found;
    }

    QQuickItem* item(const char* name) const {
        for (auto* candidate : items()) {
            if (candidate->objectName() == QLatin1String(name)) return candidate;
        }
        return nullptr;
    }

    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!bridge_->isBusy(), kEventTimeout); }

    void render(const QString& name) {
        QTest::qWait(50);
        QDir().mkpath(TARNWICK_SCREENSHOT_DIR);
        QImage image = window_->grabWindow();
        QVERIFY(!image.isNull());
        QString scale = window_->devicePixelRatio() > 1 ? "@2x" : "";
        QVERIFY(image.save(QString(TARNWICK_SCREENSHOT_DIR) + "/" + name + scale + ".png"));
    }

    // Where `item` can be seen: its scene rectangle cut by every clipping ancestor and the window.
    QRectF visibleRect(QQuickItem* item, QRectF local) const {
        QRectF rect = item->mapRectToScene(local);
        for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
            if (up->clip()) rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        }
        return rect & QRectF(0, 0, window_->width(), window_->height());
    }
    QRectF visibleRect(QQuickItem* item) const {
        return visibleRect(item, QRectF(0, 0, item->width(), item->height()));
    }

    static bool isControl(QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") || item->objectName() == "codeField";
    }
    static bool isText(QQuickItem* item) {
        return item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
    }

    // No drawn text lies over a control it is not part of. With a modal open, only the card counts.
    void verifyNoTextOverlapsAControl(const char* state) {
        QQuickItem* overlay = item("modalOverlay");
        bool modal = overlay && overlay->isVisible();
        QList<QQuickItem*> texts, controls;
        for (auto* candidate : items()) {
            if (!candidate->isVisible() || candidate->opacity() == 0) continue;
            if (modal && !overlay->isAncestorOf(candidate)) continue;
            if (isText(candidate) && !candidate->property("text").toString().isEmpty()) texts << candidate;
            if (isControl(candidate)) controls << candidate;
        }
        QVERIFY2(!controls.isEmpty(), state);
        for (auto* text : texts) {
            QRectF drawn = visibleRect(text, text->boundingRect());
            if (drawn.isEmpty()) continue;
            for (auto* control : controls) {
                if (control->isAncestorOf(text)) continue;
                QRectF common = drawn & visibleRect(control);
                QVERIFY2(
                    common.width() < 1 || common.height() < 1,
                    qPrintable(QString("%1: \"%2\" lies over %3")
                                   .arg(state, text->property("text").toString(), control->objectName())));
            }
        }
    }

    // The item is on screen whole: inside the window and not cut by a clipping parent.
    void verifyWhollyShown(QQuickItem* shown, const char* what) {
        QVERIFY2(shown && shown->isVisible(), what);
        QRectF full = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
        QVERIFY2(visibleRect(shown) == full, qPrintable(QString("%1 is cut: %2,%3 %4x%5")
                                                            .arg(what)
                                                            .arg(full.x())
                                                            .arg(full.y())
                                                            .arg(full.width())
                                                            .arg(full.height())));
    }

    // A popup (the tooltips are one) is showing.
    bool popupShown() const {
        for (auto* candidate : items()) {
            if (candidate->inherits("QQuickPopupItem") && candidate->isVisible()) return true;
        }
        return false;
    }

    QPoint centreOf(QQuickItem* target) const {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }

    QQuickItem* named(const char* name, const QString& text) const {
        for (auto* candidate : items()) {
            if (candidate->objectName() == QLatin1String(name) &&
                candidate->property("text").toString() == text)
                return candidate;
        }
        return nullptr;
    }

    // Every line of `edit`'s text starts at its left edge and, where it wraps, goes on set in.
    void verifyHangingIndent(QQuickItem* edit) {
        const double indent = edit->property("hangingIndent").toDouble();
        QVERIFY(indent > 0);
        const int length = edit->property("length").toInt();
        QString plain;
        QMetaObject::invokeMethod(edit, "getText", Q_RETURN_ARG(QString, plain), Q_ARG(int, 0),
                                  Q_ARG(int, length));
        bool wrapped = false;
        double lineTop = 0;
        for (int at = 0; at < length && at < plain.size(); ++at) {
            QRectF caret;
            QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, caret),
                                      Q_ARG(int, at));
            bool starts = at == 0 || plain[at - 1] == QChar(0x2029) || plain[at - 1] == QChar('\n');
            if (starts) {
                QVERIFY2(caret.x() < 1,
                         qPrintable(QString("line at %1 starts at %2").arg(at).arg(caret.x())));
            } else if (caret.y() > lineTop + 1) {
                QVERIFY2(caret.x() >= indent - 1,
                         qPrintable(QString("wrap at %1 goes on at %2").arg(at).arg(caret.x())));
                wrapped = true;
            }
            lineTop = caret.y();
        }
        QVERIFY(wrapped);
    }

    void typeCode(const QString& code) {
        for (QChar c : code) QTest::keyClick(window_, c.toLatin1());
    }

private slots:
    // A QML warning (a binding loop, an unknown property) is a fault of the window.
    void init() { QTest::failOnWarning(QRegularExpression("qrc:/Tarnwick/")); }
    // A failed check leaves its window behind; the next test starts clean.
    void cleanup() {
        if (engine_) stop();
    }

    void launchStateAndTabs() {
        start(true, true);
        auto* scan = item("scanButton");
        QVERIFY(scan);
        QCOMPARE(bridge_->selectedTab(), QString("apps"));
        QCOMPARE(scan->property("text").toString(), QString("Scanning..."));
        QVERIFY(!scan->property("enabled").toBool());
        QVERIFY2(!item("busyPanel")->isVisible(), "a scan shows no floating panel");
        render("launch-scanning");
        *held_->released = true;
        waitIdle();
        QCOMPARE(scan->property("text").toString(), QString("Scan System"));
        render("applications");

        QCOMPARE(bridge_->tabs()->count(), 5);
        QVERIFY(bridge_->tabs()->row(0).isSelected && item("appsList")->isVisible());
        bridge_->selectTab("models");
        QCOMPARE(bridge_->headerTitle(), QString("Clean Large Local Models"));
        QVERIFY(!bridge_->tabs()->row(0).isSelected && bridge_->tabs()->row(1).isSelected);
        QVERIFY(!item("appsList")->isVisible());
        QCOMPARE(bridge_->models()->count(), 2);
        render("models");
        bridge_->selectTab("containers");
        render("docker-lists");
        bridge_->selectTab("console");
        render("console");

        QVERIFY2(!bridge_->canSelfUninstall(), "a build folder offers no self-uninstall");
        bridge_->requestSelfUninstall();
        // Planned on the worker first.
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->modalOpen(), kEventTimeout);
        bridge_->selectTab("apps");
        QCOMPARE(bridge_->selectedTab(), QString("console"));
        size_t lines = controller_->logs().size();
        bridge_->clearConsole();
        QCOMPARE(controller_->logs().size(), lines);
        bridge_->dismissModal();
        bridge_->clearConsole();
        QCOMPARE(controller_->logs().size(), size_t(0));
        stop();
    }

    void confirmationFlowEndToEnd() {
        start();
        waitIdle();
        int claudeCode = 3;  // display order: Ollama, VendorApp, Claude, Claude Code
        bridge_->toggleApp(claudeCode);
        QCOMPARE(bridge_->selectedCount(), 1);
        bridge_->requestUninstallSelected();  // the Safety Shield is on now
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QString first = bridge_->confirmationCode();
        QCOMPARE(first.size(), 8);
        QCOMPARE(bridge_->modalTitle(), QString("Uninstall 1 Application?"));
        render("confirmation");

        auto* confirm = item("confirmButton");
        QVERIFY(confirm);
        QVERIFY(!confirm->property("enabled").toBool());
        // Every paste route leaves the field empty.
        QGuiApplication::clipboard()->setText(first);
        QTest::keyClick(window_, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Insert, Qt::ShiftModifier);
        auto* field = item("codeField");
        QVERIFY(field);
        QPoint centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2)).toPoint();
        QTest::mouseClick(window_, Qt::MiddleButton, Qt::NoModifier, centre);
        QCOMPARE(bridge_->confirmationInput(), QString());

        typeCode(first);
        QVERIFY(bridge_->canConfirm());
        QVERIFY(confirm->property("enabled").toBool());
        QTest::keyClick(window_, Qt::Key_Backspace);
        QVERIFY(!confirm->property("enabled").toBool());
        QTest::keyClick(window_, Qt::Key_Escape);
        QVERIFY(!bridge_->modalOpen());

        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QString second = bridge_->confirmationCode();
        QVERIFY(second != first);
        controller_->setPreserveCredentials(false);  // changed after the request: must not count
        typeCode(second);
        QTest::keyClick(window_, Qt::Key_Return);
        QVERIFY(!bridge_->confirmationOpen());
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QVERIFY(testing::exists(at("~/.claude/.credentials.json")));
        QVERIFY(!testing::exists(at("~/.local/bin/claude")));
        QCOMPARE(bridge_->resultOutcome(), QString("dataRemaining"));
        QVERIFY(bridge_->resultScrolls());
        QTRY_VERIFY_WITH_TIMEOUT(item("resultScrollArea") && item("resultScrollArea")->isVisible(),
                                 kEventTimeout);
        render("result-data-remaining");
        QTest::keyClick(window_, Qt::Key_Return);
        QVERIFY(!bridge_->modalOpen());
        stop();
    }

    void moveToTrashAndRestore() {
        start();
        waitIdle();
        auto* trashSwitch = item("trashSwitch");
        QVERIFY(trashSwitch);
        QVERIFY(!bridge_->moveToTrash());
        bridge_->setMoveToTrash(true);
        QVERIFY(trashSwitch->property("checked").toBool());
        // Remembered in the settings, which a new window starts from.
        QVERIFY(QSettings().value("moveToTrash").toBool());

        auto before = testing::detailedSnapshot(at("~/.claude"));
        bridge_->toggleApp(3);  // Claude Code
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        QVERIFY(bridge_->modalMessage().contains("will be moved to the Trash") ||
                bridge_->modalMessage().contains("Move to Trash is on"));
        QVERIFY2(bridge_->planTotal().contains("to the Trash"), qPrintable(bridge_->planTotal()));
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QVERIFY(!testing::exists(at("~/.local/bin/claude")));
        QVERIFY(bridge_->canRestore());
        QVERIFY(bridge_->resultSummary().contains("Moved to the Trash (operation "));
        QTRY_VERIFY_WITH_TIMEOUT(item("restoreButton") && item("restoreButton")->isVisible(), kEventTimeout);
        render("result-trash");

        bridge_->restoreFromTrash();
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QCOMPARE(bridge_->modalTitle(), QString("Restored"));
        QVERIFY(!bridge_->canRestore());
        QVERIFY(testing::exists(at("~/.local/bin/claude")));
        QCOMPARE(testing::detailedSnapshot(at("~/.claude")), before);
        bool logged = false;
        for (const auto& line : controller_->logs())
            logged |= line.find("] Restored from the Trash: ") != std::string::npos;
        QVERIFY(logged);
        bridge_->dismissModal();
        bridge_->setMoveToTrash(false);
        stop();
    }

    void resultWithErrorsAndDockerLists() {
        start(false);
        waitIdle();
        bridge_->selectTab("containers");
        render("docker-not-found");
        stop();
        start(true, false, false, true);
        waitIdle();
        QVERIFY(bridge_->isDockerInstalled() && !bridge_->dockerDaemonRunning());
        bridge_->selectTab("containers");
        render("docker-daemon-unavailable");
        stop();
        start(true);
        waitIdle();
        QCOMPARE(bridge_->containers()->count(), 1);
        QCOMPARE(bridge_->images()->count(), 2);
        const auto* images = bridge_->images();
        QCOMPARE(images->row(0).title, QString("app:latest"));
        QCOMPARE(images->row(0).usageBadge, QString("In use"));
        QCOMPARE(images->row(0).removeTooltip, QString("In use"));
        QVERIFY(!images->row(0).canRemove);
        // Docker told no creation time here: the row says so rather than show a date.
        QVERIFY(!controller_->dockerImages()[0].created);
        QCOMPARE(images->row(0).createdText, QString("Created: unknown"));
        QCOMPARE(images->row(1).title, QString("Untagged image"));
        QCOMPARE(images->row(1).shortID, QString("bbbbbbbbbbbb"));
        QCOMPARE(images->row(1).usageBadge, QString("Not used by a container"));
        QCOMPARE(images->row(1).removeTooltip, QString("Remove this exact image ID without force."));
        QVERIFY(bridge_->containers()->row(0).isRunning);
        bridge_->selectTab("containers");
        render("docker");
        // A stop that succeeds is told in the console and the row; no modal opens for it.
        bridge_->stopContainer(0);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(!controller_->isBusy(), kEventTimeout);
        QVERIFY(!bridge_->modalOpen());
        QVERIFY(!controller_->resultAlert().has_value());
        stop();

        start(false, false, true);
        waitIdle();
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QCOMPARE(bridge_->resultOutcome(), QString("errors"));
        QCOMPARE(bridge_->resultErrorText(),
                 QString("Claude Code (CLI) package cleanup: npm ERR! code EACCES"));
        // ~/.claude once, with the two files kept inside it counted under it.
        QVERIFY(bridge_->resultRetainedSummary().startsWith("1 retained path"));
        QVERIFY(controller_->resultAlert().value().message().find("(2 kept items inside)") !=
                std::string::npos);
        QTRY_VERIFY_WITH_TIMEOUT(item("resultErrors") && item("resultErrors")->isVisible(), kEventTimeout);
        render("result-errors");
        bridge_->dismissModal();
        stop();
    }

    // What nothing uses heads the Local Models tab; its Clean goes through the typed code.
    void reclaimableSectionCleansThroughTheCode() {
        const std::string broken =
            testing::scratchHome() + "/.cache/huggingface/hub/models--org--half/blobs/x.incomplete";
        testing::writeFile(broken, "half");
        testing::backdate(broken, 7200);
        testing::backdate(testing::scratchHome() + "/.cache/huggingface/hub/models--org--half", 7200);
        start();
        waitIdle();
        bridge_->selectTab("models");
        QCOMPARE(bridge_->reclaim()->count(), 1);
        QCOMPARE(bridge_->reclaim()->row(0).title, QString("Incomplete HuggingFace downloads"));
        QCOMPARE(bridge_->reclaimTotal(), QString::fromStdString(formatByteCount(4) + " in all"));
        QTRY_VERIFY_WITH_TIMEOUT(item("reclaimSection") && item("reclaimSection")->isVisible(),
                                 kEventTimeout);
        render("models-reclaimable");

        bridge_->requestReclaim("no-such-kind");
        QVERIFY(!bridge_->modalOpen());
        bridge_->requestReclaim("hf-incomplete");
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QCOMPARE(bridge_->modalTitle(), QString::fromStdString("Reclaim " + formatByteCount(4) + "?"));
        QCOMPARE(bridge_->actionTitle(), QString("Clean"));
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QCOMPARE(bridge_->resultOutcome(), QString("complete"));
        QVERIFY(!testing::exists(broken));
        // The repository is empty now: the rescan proposes its folder.
        QTRY_COMPARE_WITH_TIMEOUT(bridge_->reclaim()->count(), 1, kEventTimeout);
        QCOMPARE(bridge_->reclaim()->row(0).title, QString("Empty HuggingFace repositories"));
        testing::removeTree(testing::scratchHome() + "/.cache/huggingface");
        stop();
    }

    // The Local Models tab's "Free up space" sheet: its values are remembered, a sheet that cannot
    // start says why, and its plan goes through the typed code.
    void freeUpSpaceSheetPrunesThroughTheCode() {
        const std::string old = testing::scratchHome() + "/.cache/lm-studio/models/pub/old/old.gguf";
        testing::writeFile(old, "old weights");
        testing::backdate(old, 200 * 86400);
        start();
        waitIdle();
        bridge_->selectTab("models");
        QTRY_VERIFY_WITH_TIMEOUT(item("freeUpSpaceSection") && item("freeUpSpaceSection")->isVisible(),
                                 kEventTimeout);
        bridge_->setPruneDays(0);
        bridge_->setPruneBudget("");
        QCOMPARE(bridge_->pruneProblem(), QString("Set a number of days, a budget or both."));
        bridge_->requestPrune();
        QVERIFY(!bridge_->modalOpen());
        bridge_->setPruneBudget("lots");
        QVERIFY2(bridge_->pruneProblem().startsWith("The budget is a size"),
                 qPrintable(bridge_->pruneProblem()));
        bridge_->setPruneBudget("");
        bridge_->setPruneDays(90);
        bridge_->setPruneStore("lmstudio", true);
        bridge_->setPruneStore("no-such-store", true);
        QVERIFY(bridge_->pruneProblem().isEmpty());
        // Remembered: a new sheet starts from them.
        QCOMPARE(PruneSheet().days(), 90);
        QCOMPARE(PruneSheet().stores(), QStringList{"lmstudio"});
        render("models-free-up-space");

        bridge_->requestPrune();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QVERIFY2(bridge_->modalTitle().startsWith("Prune ") || bridge_->modalTitle().startsWith("Move "),
                 qPrintable(bridge_->modalTitle()));
        QVERIFY2(bridge_->modalMessage().contains("unused for 200 days"),
                 qPrintable(bridge_->modalMessage()));
        QCOMPARE(bridge_->actionTitle(), QString("Prune"));
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QCOMPARE(bridge_->resultOutcome(), QString("complete"));
        QVERIFY(!testing::exists(old));
        QTest::keyClick(window_, Qt::Key_Return);
        QVERIFY(!bridge_->modalOpen());
        // Nothing left to free: said, and no code asked.
        bridge_->requestPrune();
        QVERIFY(!bridge_->modalOpen());
        QCOMPARE(bridge_->pruneProblem(), QString("Nothing to free: the policy chooses nothing."));
        bridge_->setPruneDays(0);
        bridge_->setPruneStore("lmstudio", false);
        stop();
    }

    void eachChangeNotifiesOnlyItsGroup() {
        start();
        waitIdle();
        // The scan's last line is posted after it ends.
        QTRY_VERIFY_WITH_TIMEOUT(!controller_->logs().empty() &&
                                     controller_->logs().back().find("Scan completed") != std::string::npos,
                                 kEventTimeout);
        const char* groups[] = {"tabChanged",    "busyChanged", "modalChanged",  "confirmationChanged",
                                "shieldChanged", "appsChanged", "dockerChanged", "resultChanged"};
        struct Case {
            const char* name;
            std::function<void()> change;
            std::set<std::string> notified;
        };
        const Case cases[] = {
            {"Selecting a tab", [&] { bridge_->selectTab("models"); }, {"tabChanged"}},
            {"Selecting an application", [&] { bridge_->toggleApp(3); }, {"appsChanged"}},
            {"Switching the Safety Shield",
             [&] { bridge_->setPreserveCredentials(false); },
             {"shieldChanged"}},
            {"A console line",
             [&] {
                 size_t lines = controller_->logs().size();
                 controller_->log("one more line");
                 QTRY_COMPARE_WITH_TIMEOUT(controller_->logs().size(), lines + 1, kEventTimeout);
             },
             {}},
            {"Opening a confirmation",
             [&] {
                 bridge_->requestSelfUninstall();
                 QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
             },
             {"modalChanged", "confirmationChanged"}},
            {"Typing a digit", [&] { typeCode("4"); }, {"confirmationChanged"}},
            {"Closing the confirmation",
             [&] { bridge_->dismissModal(); },
             {"modalChanged", "confirmationChanged"}},
        };
        for (const auto& c : cases) {
            std::vector<std::unique_ptr<QSignalSpy>> spies;
            for (const char* group : groups) {
                QByteArray signal = QByteArray("2") + group + "()";  // what SIGNAL() would make
                spies.push_back(std::make_unique<QSignalSpy>(bridge_.get(), signal.constData()));
            }
            QSignalSpy consoleInserts(bridge_->logs(), &QAbstractItemModel::rowsInserted);
            QSignalSpy consoleResets(bridge_->logs(), &QAbstractItemModel::modelReset);
            c.change();
            std::set<std::string> notified;
            for (size_t i = 0; i < spies.size(); ++i) {
                if (!spies[i]->isEmpty()) notified.insert(groups[i]);
            }
            QVERIFY2(notified == c.notified, c.name);
            // Lines already shown stay; a new one is appended.
            QVERIFY2(consoleResets.isEmpty(), c.name);
            QVERIFY2(consoleInserts.size() == (std::string(c.name) == "A console line" ? 1 : 0), c.name);
        }
        stop();
    }

    // An application uninstall that waits on its package manager: the header's description and
    // Cancel stay visible and usable in every tab, the floating panel sits below them, and the list
    // still scrolls.
    void busyUninstallKeepsTheHeaderUsable() {
        holdWord_ = "uninstall";
        start();
        waitIdle();
        window_->resize(900, 650);
        *held_->released = false;
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->showsCancel() && bridge_->showsBusyPanel(), kEventTimeout);
        auto* panel = item("busyPanel");
        auto* header = item("cancelRow")->parentItem()->parentItem();
        for (const char* tab : {"apps", "models", "containers", "console"}) {
            bridge_->selectTab(tab);
            QTest::qWait(20);
            verifyWhollyShown(item("cancelButton"), "Cancel");
            verifyWhollyShown(item("headerOperation"), "the operation's description");
            QVERIFY(panel->isVisible());
            QRectF panelRect = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
            QRectF headerRect = header->mapRectToScene(QRectF(0, 0, header->width(), header->height()));
            QVERIFY2(!panelRect.intersects(headerRect), tab);
            verifyNoTextOverlapsAControl(tab);
            for (auto* text : items()) {
                if (!isText(text) || !text->isVisible() || panel->isAncestorOf(text)) continue;
                QVERIFY2(!visibleRect(text, text->boundingRect()).intersects(panelRect),
                         qPrintable(text->property("text").toString() + " is under the busy panel"));
            }
            render(QString("busy-uninstall-") + tab);
        }
        bridge_->selectTab("apps");
        auto* list = item("appsList");
        QVERIFY(list && list->isEnabled());
        qreal before = list->property("contentY").toReal();
        QPoint over = centreOf(list);
        QWheelEvent wheel(over, window_->mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_, &wheel);
        QTRY_VERIFY2_WITH_TIMEOUT(list->property("contentY").toReal() > before, "the list scrolls while busy",
                                  kEventTimeout);
        int selected = bridge_->selectedCount();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(named("appName", "Ollama")));
        QCOMPARE(bridge_->selectedCount(), selected);  // but its rows cannot be chosen

        // The click lands on the Cancel that is shown.
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(item("cancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(
            controller_->logs().back().find("Cancellation requested by user.") != std::string::npos,
            kEventTimeout);
        *held_->released = true;
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        bridge_->dismissModal();
        stop();
    }

    // At the smallest window, with the Shield off and names longer than any row: every text wraps
    // or elides before the controls, the full name is the tooltip, the source badge stays.
    void minimumSizeWithLongNames() {
        longNames_ = true;
        start(true);
        waitIdle();
        window_->resize(900, 650);
        bridge_->setPreserveCredentials(false);
        QTest::qWait(50);
        QCOMPARE(window_->width(), 900);
        for (const char* tab : {"apps", "models", "containers", "console"}) {
            bridge_->selectTab(tab);
            QTest::qWait(30);
            render(QString("minimum-") + tab);
            verifyNoTextOverlapsAControl(tab);
        }

        bridge_->selectTab("apps");
        auto* detail = item("switchDetail");
        QVERIFY(detail->property("text").toString().startsWith("OFF"));
        QVERIFY2(!detail->property("truncated").toBool(), "the Shield's line wraps whole");
        verifyWhollyShown(item("uninstallSelectedButton"), "Uninstall Selected");

        QString longName;
        for (int i = 0; i < bridge_->apps()->count(); ++i) {
            if (bridge_->apps()->row(i).name == "Claude Code") longName = bridge_->apps()->row(i).displayName;
        }
        QVERIFY(longName.size() >= 120);
        auto* name = named("appName", longName);
        QVERIFY(name && name->property("truncated").toBool());
        QTest::mouseMove(window_, centreOf(name));
        QTRY_VERIFY_WITH_TIMEOUT(popupShown(), 3000);
        render("minimum-apps-name-tooltip");

        if (locked_->locked()) {
            auto* note = item("administratorNote");
            QVERIFY(note && note->isVisible());
            QCOMPARE(note->property("text").toString(),
                     QString::fromUtf8("\u00B7 needs administrator rights"));
            int ollama = 0;  // display order: Ollama first
            QCOMPARE(bridge_->apps()->row(ollama).administratorPaths,
                     QString::fromStdString(at("/usr/bin/ollama")));
        }

        bridge_->selectTab("models");
        QTest::qWait(30);
        QQuickItem* modelName = nullptr;
        for (auto* candidate : items()) {
            if (candidate->objectName() == "modelName" && candidate->property("truncated").toBool())
                modelName = candidate;
        }
        QVERIFY2(modelName, "the long model name is elided");
        auto* badge = modelName->parentItem()->childItems().last();
        QCOMPARE(badge->objectName(), QString("sourceBadge"));
        verifyWhollyShown(badge, "the source badge");
        QVERIFY(badge->mapToScene(QPointF(0, 0)).x() >=
                modelName->mapToScene(QPointF(modelName->width(), 0)).x());

        bridge_->selectTab("containers");
        QTest::qWait(30);
        QVERIFY(item("containerName")->property("truncated").toBool());
        QVERIFY(item("containerImage")->property("truncated").toBool());
        QVERIFY(item("imageTitle")->property("text").toString().contains(QChar(0x2026)));
        stop();
    }

    // A result with many error lines stays inside the window: the lines scroll, OK is shown whole.
    void resultWithManyErrorsFitsTheWindow() {
        npmErrorLines_ = 80;
        start(false, false, true);
        waitIdle();
        window_->resize(900, 650);
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QVERIFY(bridge_->resultErrorText().count('\n') >= 79);
        QTest::qWait(50);
        render("result-many-errors");
        verifyWhollyShown(item("okButton"), "OK");
        verifyWhollyShown(item("modalCard"), "the result card");
        verifyWhollyShown(item("resultTitle"), "the result title");
        auto* body = item("resultBody");
        QVERIFY(body && body->property("contentHeight").toReal() > body->height());
        verifyNoTextOverlapsAControl("result with many errors");
        QTest::keyClick(window_, Qt::Key_Return);
        QVERIFY(!bridge_->modalOpen());
        stop();
    }

    // The retained paths can be copied; the message is selectable text.
    void resultTextIsSelectableAndCopyable() {
        start();
        waitIdle();
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(item("copyPathsButton") && item("copyPathsButton")->isVisible(),
                                 kEventTimeout);
        QVERIFY(item("retainedPaths")->inherits("QQuickTextEdit"));
        QVERIFY(item("retainedPaths")->property("readOnly").toBool());
        QVERIFY(item("retainedPaths")->property("selectByMouse").toBool());
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(item("copyPathsButton")));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), bridge_->resultSummary(),
                                  kEventTimeout);
        QVERIFY(QGuiApplication::clipboard()->text().contains(".claude"));
        render("result-copied");
        bridge_->dismissModal();
        stop();
    }

    // A confirmation whose text is longer than the window: the text scrolls, the code, its field
    // and the buttons stay inside the window.
    void confirmationWithALongTextFitsTheWindow() {
        longNames_ = true;
        start();
        waitIdle();
        window_->resize(900, 650);
        int row = -1;
        for (int i = 0; i < bridge_->models()->count(); ++i) {
            if (bridge_->models()->row(i).source.startsWith("HuggingFace")) row = i;
        }
        QVERIFY(row >= 0);
        bridge_->requestDeleteModel(row);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        QVERIFY2(bridge_->modalMessage().contains(
                     QRegularExpression(QString::fromUtf8("\\(\\d[\\d.]*\u00A0[KMGTP]?B\\)"))),
                 "a size never wraps apart");
        QTest::qWait(50);
        render("confirmation-long");
        for (const char* name :
             {"confirmButton", "cancelConfirmationButton", "codeField", "confirmationCode", "modalCard"})
            verifyWhollyShown(item(name), name);
        verifyNoTextOverlapsAControl("long confirmation");
        bridge_->dismissModal();

        // Two applications, one of them named at length and one leaving a system copy: the
        // message scrolls inside the card.
        bridge_->toggleApp(0);
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        QTest::qWait(50);
        render("confirmation-long-plan");
        auto* message = item("confirmationMessageScroll");
        QVERIFY(message->property("contentHeight").toReal() > message->height());
        for (const char* name :
             {"confirmButton", "cancelConfirmationButton", "codeField", "modalTitle", "modalCard"})
            verifyWhollyShown(item(name), name);
        verifyNoTextOverlapsAControl("long plan");
        bridge_->dismissModal();
        stop();
    }

    // A long plan: the totals and the entries sit above the code inside the card, the entries
    // scroll, and a long folder shows its largest entries and how many more it keeps.
    void confirmationWithALongPlanKeepsItsListInsideTheCard() {
        start();
        waitIdle();
        window_->resize(900, 650);
        for (int i = 0; i < 30; ++i)
            testing::writeFile(at("~/.claude/history-" + std::to_string(i) + ".jsonl"),
                               std::string(100 * (i + 1), 'h'));
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        QVERIFY(bridge_->planTotal().startsWith("Removes "));
        const auto* plan = bridge_->plan();
        QVERIFY(plan->count() >= 10);
        bool more = false, credential = false;
        for (int i = 0; i < plan->count(); ++i) {
            more = more || plan->row(i).path.startsWith("and ");
            credential =
                credential || (plan->row(i).path.endsWith(".credentials.json") &&
                               plan->row(i).fate == "kept" && plan->row(i).reason.startsWith("credential: "));
        }
        QVERIFY2(more, "a long folder says how many more it keeps");
        QVERIFY2(credential, "the kept credential is listed with its reason");
        QTest::qWait(50);
        render("confirmation-long-plan");
        auto* card = item("modalCard");
        auto* frame = item("planFrame");
        QVERIFY(card && frame && frame->isVisible());
        QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
        QRectF frameRect = frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()));
        QVERIFY2(cardRect.contains(frameRect), "the plan's list lies inside the card");
        QVERIFY(frameRect.bottom() <= item("confirmationCode")->mapToScene(QPointF(0, 0)).y());
        for (const char* name : {"planFrame", "planTotal", "confirmButton", "codeField", "confirmationCode"})
            verifyWhollyShown(item(name), name);
        bridge_->dismissModal();
        QCOMPARE(bridge_->plan()->count(), 0);
        stop();
    }

    // A target replaced between the code and its entry: nothing is deleted, the confirmation opens
    // again with the new plan, a new code and the reason.
    void aChangedSelectionShowsTheNewPlanWithANewCode() {
        start();
        waitIdle();
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QString first = bridge_->confirmationCode();
        QVERIFY(!bridge_->modalMessage().startsWith("The selection changed"));
        QCOMPARE(std::rename(at("~/.claude").c_str(), at("~/.claude-moved").c_str()), 0);
        testing::writeFile(at("~/.claude/settings.json"), "{}");
        typeCode(first);
        QTest::keyClick(window_, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen() && !bridge_->isBusy(), kEventTimeout);
        QVERIFY(bridge_->confirmationCode() != first);
        QVERIFY(bridge_->modalMessage().startsWith("The selection changed since the code was shown."));
        QVERIFY(!controller_->resultAlert().has_value());
        QVERIFY(testing::exists(at("~/.local/bin/claude")));
        QVERIFY(testing::exists(at("~/.claude-moved/.credentials.json")));
        QTest::qWait(50);
        render("confirmation-selection-changed");
        bridge_->dismissModal();
        stop();
    }

    // While a modal is open nothing under it reacts to the pointer: no tooltip, no hover.
    void theModalOverlayTakesThePointer() {
        start();
        waitIdle();
        auto* ollama = named("appName", "Ollama");
        QPoint over = centreOf(ollama);
        QTest::mouseMove(window_, over);
        QTRY_VERIFY_WITH_TIMEOUT(popupShown(), 3000);  // the row's tooltip, with nothing open
        QTest::mouseMove(window_, over + QPoint(0, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!popupShown(), kEventTimeout);
        bridge_->requestSelfUninstall();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        QTest::qWait(20);
        QTest::mouseMove(window_, over);
        QTest::qWait(1200);
        QVERIFY2(!popupShown(), "a row's tooltip shows through the overlay");
        auto* list = item("appsList");
        qreal before = list->property("contentY").toReal();
        QWheelEvent wheel(over, window_->mapToGlobal(over), QPoint(), QPoint(0, -240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(window_, &wheel);
        QTest::qWait(100);
        QCOMPARE(list->property("contentY").toReal(), before);  // the wheel does not reach the list
        render("confirmation-hover-blocked");
        bridge_->dismissModal();
        stop();
    }

    // The code field edits like a text field but lets in only single typed digits.
    void codeFieldEditsLikeATextField() {
        start();
        waitIdle();
        bridge_->requestSelfUninstall();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);  // planned on the worker first
        auto* field = item("codeField");
        QTRY_VERIFY_WITH_TIMEOUT(field->hasActiveFocus(), kEventTimeout);
        typeCode("123456");
        QTest::keyClick(window_, Qt::Key_Home);
        QCOMPARE(bridge_->confirmationCursor(), 0);
        QTest::keyClick(window_, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(window_, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(bridge_->confirmationSelectionStart(), 0);
        QCOMPARE(bridge_->confirmationSelectionEnd(), 2);
        QVERIFY(item("codeSelection")->isVisible());
        render("code-selection");
        QTest::keyClick(window_, '9');
        QCOMPARE(bridge_->confirmationInput(), QString("93456"));
        QTest::keyClick(window_, Qt::Key_End);
        QCOMPARE(bridge_->confirmationCursor(), 5);
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(bridge_->confirmationSelectionEnd() - bridge_->confirmationSelectionStart(), 5);
        QTest::keyClick(window_, Qt::Key_Backspace);
        QCOMPARE(bridge_->confirmationInput(), QString());
        typeCode("1234");
        // A click before the first digit puts the caret there; a Shift-click selects up to it.
        QPointF left = field->mapToScene(QPointF(field->width() / 2 - 60, field->height() / 2));
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, left.toPoint());
        QCOMPARE(bridge_->confirmationCursor(), 0);
        QTest::mouseClick(window_, Qt::LeftButton, Qt::ShiftModifier, centreOf(field));
        QCOMPARE(bridge_->confirmationSelectionStart(), 0);
        QCOMPARE(bridge_->confirmationSelectionEnd(), 2);
        QGuiApplication::clipboard()->setText("5678");
        QTest::keyClick(window_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(bridge_->confirmationInput(), QString("1234"));
        // The caret blinks.
        auto* caret = item("codeCaret");
        bool seenHidden = false;
        for (int tick = 0; tick < 30 && !seenHidden; ++tick) {
            QTest::qWait(50);
            seenHidden = !caret->isVisible();
        }
        QVERIFY(seenHidden);
        // Tab leaves the field for the modal's buttons.
        QTest::keyClick(window_, Qt::Key_Tab);
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(window_->activeFocusItem() && isControl(window_->activeFocusItem()));
        bridge_->dismissModal();
        stop();
    }

    // Tab goes through the sidebar, the header, the list and the action bar.
    void tabOrderReachesEveryControl() {
        start();
        waitIdle();
        QStringList reached;
        for (int press = 0; press < 12; ++press) {
            QTest::keyClick(window_, Qt::Key_Tab);
            // A list's row takes the focus inside its list: the nearest named item counts.
            auto* focused = window_->activeFocusItem();
            while (focused && focused->objectName().isEmpty()) focused = focused->parentItem();
            if (focused) reached << focused->objectName();
        }
        for (const char* name : {"tab-apps", "tab-console", "scanButton", "appsList", "shieldSwitch"})
            QVERIFY2(reached.contains(name), qPrintable(reached.join(", ")));
        QVERIFY(reached.indexOf("scanButton") < reached.indexOf("appsList"));
        QVERIFY(reached.indexOf("appsList") < reached.indexOf("shieldSwitch"));
        while (window_->activeFocusItem()->objectName() != "scanButton")
            QTest::keyClick(window_, Qt::Key_Tab);
        render("keyboard-focus-scan");
        QTest::keyClick(window_, Qt::Key_Tab);
        render("keyboard-focus-list");
        QTest::keyClick(window_, Qt::Key_Backtab);
        QCOMPARE(window_->activeFocusItem()->objectName(), QString("scanButton"));
        stop();
    }

    // The symbol font is loaded from the application's resources, so no installed copy is needed,
    // and the symbols are drawn as glyphs, not as their names.
    void symbolsComeFromTheBundledFont() {
        QVERIFY(QFile::exists(SymbolGlyphs::kFontResource));
        QCOMPARE(SymbolGlyphs::family(), QString("Material Icons"));
        start();
        waitIdle();
        int icons = 0;
        for (auto* candidate : items()) {
            if (!candidate->inherits("QQuickText") ||
                candidate->property("font").value<QFont>().family() != SymbolGlyphs::family())
                continue;
            ++icons;
            qreal size = candidate->property("font").value<QFont>().pixelSize();
            QVERIFY2(candidate->property("implicitWidth").toReal() < 2 * size,
                     qPrintable(candidate->property("text").toString() + " is drawn as a word"));
        }
        QVERIFY(icons > 10);
        stop();
        // Every symbol of the table is one glyph of the font, and the symbols that stand for
        // different things are different glyphs.
        QFont font(SymbolGlyphs::family());
        font.setPixelSize(20);
        QFontMetricsF metrics(font);
        SymbolGlyphs glyphs;
        for (const QString& symbol : SymbolGlyphs::symbolNames()) {
            QVERIFY2(metrics.horizontalAdvance(glyphs.glyph(symbol)) < 40, qPrintable(symbol));
        }
        for (auto [one, other] : {std::pair{"shippingbox.fill", "shippingbox"},
                                  {"cube.box.fill", "cube.transparent"},
                                  {"square", "minus.square"},
                                  {"trash", "trash.fill"}}) {
            QVERIFY2(glyphs.glyph(one) != glyphs.glyph(other), one);
        }
    }

    // A frame saved where no screen is, or larger than the screen, comes back onto the nearest one.
    void savedFramesComeBackOnScreen() {
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        const QSize minimum(900, 650);
        const struct {
            const char* name;
            QRect saved, expected;
        } cases[] = {
            {"on screen", QRect(100, 100, 950, 700), QRect(100, 100, 950, 700)},
            {"off every screen to the right", QRect(5000, 200, 950, 700), QRect(2250, 200, 950, 700)},
            {"above every screen", QRect(300, -2000, 950, 700), QRect(300, 0, 950, 700)},
            {"mostly on the second screen", QRect(2000, 500, 950, 700), QRect(2000, 324, 950, 700)},
            {"larger than its screen", QRect(1900, 0, 3000, 3000), QRect(1920, 0, 1280, 1024)},
            {"smaller than the minimum", QRect(10, 10, 300, 200), QRect(10, 10, 900, 650)},
        };
        for (const auto& c : cases) QCOMPARE(frameOnScreens(c.saved, screens, minimum), c.expected);
        QCOMPARE(frameOnScreens(QRect(5, 5, 950, 700), {}, minimum), QRect(5, 5, 950, 700));
    }

    // Names come from the disk: an escape sequence or a line feed in one is shown escaped, in its
    // row, the confirmation, the result and the console alike.
    void namesAreShownEscaped() {
        std::string hub = testing::scratchHome() + "/.cache/huggingface/hub";
        std::string folder = hub + "/models--org--evil\x1b[31m\nname";
        testing::writeFile(folder + "/blobs/weights", std::string(2048, 'w'));
        start();
        waitIdle();
        const QString shown = "org/evil\\x1b[31m\\nname";
        int row = -1;
        for (int i = 0; i < bridge_->models()->count(); ++i) {
            if (bridge_->models()->row(i).source.startsWith("HuggingFace")) row = i;
        }
        QVERIFY(row >= 0);
        QCOMPARE(bridge_->models()->row(row).name, shown);
        QVERIFY(bridge_->models()->row(row).path.endsWith("models--org--evil\\x1b[31m\\nname"));
        bridge_->selectTab("models");
        bool drawn = false;
        for (auto* text : items()) {
            QString value = text->property("text").toString();
            QVERIFY2(!value.contains(QChar(0x1b)), qPrintable(value));
            drawn = drawn || value == shown;
        }
        QVERIFY(drawn);
        render("models-escaped-name");

        bridge_->requestDeleteModel(row);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QCOMPARE(bridge_->modalTitle(), "Delete " + shown + "?");
        QVERIFY(bridge_->modalMessage().startsWith("Permanently delete " + shown + " ("));
        QVERIFY(!bridge_->modalMessage().contains('\n'));
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QVERIFY(!testing::exists(folder));
        // The model has left the list, and its name is still escaped whole.
        QVERIFY(bridge_->resultSummary().startsWith("Removed model " + shown + ".\nFreed "));
        bool logged = false;
        for (int i = 0; i < bridge_->logs()->count(); ++i) {
            logged = logged || bridge_->logs()->row(i).line.endsWith("] Removed model " + shown + ".");
        }
        QVERIFY(logged);
        render("result-escaped-name");
        bridge_->dismissModal();
        testing::removeTree(folder);
        stop();
    }

    // Cancel says "Cancelling…" and stops answering at once; the result reads Cancelled with
    // what was done before, the cancellation no error.
    void theCancelSequence() {
        holdWord_ = "uninstall";
        start();
        waitIdle();
        *held_->released = false;
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->showsCancel(), kEventTimeout);
        auto* cancel = item("cancelButton");
        QVERIFY(cancel->property("enabled").toBool());
        QCOMPARE(cancel->property("text").toString(), QString("Cancel"));
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(cancel));
        // Before the worker reaches its next cancellation point.
        QCOMPARE(cancel->property("text").toString(), QString::fromUtf8("Cancelling\u2026"));
        QVERIFY(!cancel->property("enabled").toBool());
        QVERIFY(cancel->isVisible());
        QCOMPARE(item("headerOperation")->property("text").toString(), QString::fromUtf8("Cancelling\u2026"));
        render("cancelling");
        *held_->released = true;
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QCOMPARE(bridge_->resultOutcome(), QString("cancelled"));
        QCOMPARE(bridge_->resultStatusLabel(), QString("CANCELLED"));
        QCOMPARE(bridge_->modalTitle(), QString("Cancelled"));
        QVERIFY2(!bridge_->modalMessage().contains("Operation cancelled."),
                 qPrintable(bridge_->modalMessage()));
        QVERIFY(bridge_->resultSummary().contains("filesystem items for 1 application(s)"));
        QTRY_VERIFY_WITH_TIMEOUT(item("resultTitle") && item("resultTitle")->isVisible(), kEventTimeout);
        render("result-cancelled");
        // Escape closes a result too.
        QTest::keyClick(window_, Qt::Key_Escape);
        QVERIFY(!bridge_->modalOpen());
        QCOMPARE(bridge_->selectedCount(), 0);
        stop();
    }

    // Eight digits that are not the code say so under the field; fewer say nothing yet.
    void aWrongCodeSaysItDoesNotMatch() {
        start();
        waitIdle();
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QString code = bridge_->confirmationCode();
        QString wrong = code;
        wrong[7] = code[7] == '1' ? '2' : '1';
        auto* note = item("codeNote");
        QVERIFY(note);
        typeCode(wrong.left(7));
        QCOMPARE(bridge_->codeMismatch(), QString());
        QCOMPARE(note->property("text").toString(), QString("Paste and drag-and-drop are disabled."));
        typeCode(wrong.right(1));
        QCOMPARE(note->property("text").toString(), QString("The code does not match"));
        QVERIFY(!item("confirmButton")->property("enabled").toBool());
        render("confirmation-wrong-code");
        QTest::keyClick(window_, Qt::Key_Backspace);
        QCOMPARE(bridge_->codeMismatch(), QString());
        typeCode(code.right(1));
        QVERIFY(bridge_->canConfirm());
        QCOMPARE(bridge_->codeMismatch(), QString());
        QTest::keyClick(window_, Qt::Key_Escape);
        stop();
    }

    // The Local Models tab opens at its top, findings first, whenever its scan ran.
    void theModelsTabOpensAtTheTop() {
        const std::string broken =
            testing::scratchHome() + "/.cache/huggingface/hub/models--org--half/blobs/x.incomplete";
        testing::writeFile(broken, "half");
        testing::backdate(broken, 7200);
        testing::backdate(testing::scratchHome() + "/.cache/huggingface/hub/models--org--half", 7200);
        start();
        waitIdle();
        QCOMPARE(bridge_->reclaim()->count(), 1);
        for (int visit = 0; visit < 2; ++visit) {
            bridge_->selectTab("models");
            QTRY_VERIFY_WITH_TIMEOUT(item("reclaimSection") && item("reclaimSection")->isVisible(),
                                     kEventTimeout);
            auto* list = item("modelsList");
            QCOMPARE(list->property("contentY").toReal(), 0.0);
            verifyWhollyShown(item("reclaimSection"), "the Reclaimable section");
            render("models-at-open");
            bridge_->selectTab("apps");
            bridge_->scan();  // while the tab is hidden
            waitIdle();
        }
        // The location, with "~", and where Show in Files points.
        int llama = -1;
        for (int i = 0; i < bridge_->models()->count(); ++i) {
            if (bridge_->models()->row(i).name == "llama3:latest") llama = i;
        }
        QVERIFY(llama >= 0);
        QVERIFY2(bridge_->models()->row(llama).location.startsWith("~/.ollama/"),
                 qPrintable(bridge_->models()->row(llama).location));
        bridge_->showInFiles(bridge_->models()->row(llama).sourceRow);
        QCOMPARE(shownInFiles_.size(), size_t(1));
        QVERIFY(QString::fromStdString(shownInFiles_[0])
                    .endsWith("/.ollama/models/manifests/registry.ollama.ai/library/llama3/latest") ||
                QString::fromStdString(shownInFiles_[0]).contains("/.ollama/"));
        bridge_->selectTab("models");
        QTRY_VERIFY_WITH_TIMEOUT(item("modelsTrashSwitch") && item("modelsTrashSwitch")->isVisible(),
                                 kEventTimeout);
        testing::removeTree(testing::scratchHome() + "/.cache/huggingface");
        stop();
    }

    // Find and order: the search narrows the tab by name, a sort reorders it, the total follows,
    // and a row's action still reaches its own item.
    void searchSortAndTotals() {
        start();
        waitIdle();
        int all = bridge_->apps()->count();
        QVERIFY(bridge_->searchable());
        QTest::keyClick(window_, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(window_->activeFocusItem()->objectName(), QString("searchField"));
        for (QChar c : QString("code")) QTest::keyClick(window_, c.toLatin1());
        QCOMPARE(bridge_->searchText(), QString("code"));
        QVERIFY(bridge_->apps()->count() < all && bridge_->apps()->count() > 0);
        for (int i = 0; i < bridge_->apps()->count(); ++i)
            QVERIFY(bridge_->apps()->row(i).displayName.contains("code", Qt::CaseInsensitive));
        int claudeCode = -1;
        for (int i = 0; i < bridge_->apps()->count(); ++i) {
            if (bridge_->apps()->row(i).name == "Claude Code") claudeCode = i;
        }
        QVERIFY(claudeCode >= 0);
        bridge_->toggleApp(bridge_->apps()->row(claudeCode).source);
        QCOMPARE(bridge_->selectedCount(), 1);
        QVERIFY(bridge_->apps()->row(claudeCode).isSelected);
        QVERIFY2(bridge_->selectionText().startsWith("1 selected \u00b7 "),
                 qPrintable(bridge_->selectionText()));
        QVERIFY2(bridge_->tabTotal().startsWith("1 application found \u00b7 "),
                 qPrintable(bridge_->tabTotal()));
        render("search-applications");
        bridge_->selectTab("models");
        QCOMPARE(bridge_->searchText(), QString());  // a search narrows the tab it was typed on
        bridge_->setSortOrder("name");
        QCOMPARE(bridge_->models()->row(0).name, QString("llama3:latest"));
        bridge_->setSortOrder("size");
        QCOMPARE(bridge_->models()->row(0).name, QString("llama3:latest"));  // 4.66 GB before an empty file
        QVERIFY2(
            bridge_->tabTotal().startsWith(QString::number(bridge_->models()->count()) + " models \u00b7 "),
            qPrintable(bridge_->tabTotal()));
        render("models-by-size");
        // Each row says when it was last used, in the command line's words; a time not known reads
        // "unknown" and never a date.
        bridge_->setSortOrder("used");
        QCOMPARE(bridge_->sortOrder(), QString("used"));
        for (int i = 0; i < bridge_->models()->count(); ++i) {
            const auto& row = bridge_->models()->row(i);
            const auto& model = controller_->localModels()[static_cast<size_t>(row.sourceRow)];
            if (!model.lastUsed)
                QCOMPARE(row.lastUsedText, QString("Last used: unknown"));
            else
                QVERIFY2(row.lastUsedText == "Last used: just now" || row.lastUsedText.endsWith(" ago"),
                         qPrintable(row.lastUsedText));
        }
        bridge_->selectTab("apps");
        for (int i = 0; i < bridge_->apps()->count(); ++i) {
            const auto& row = bridge_->apps()->row(i);
            if (!row.isDetected)
                QCOMPARE(row.lastUsedText, QString());
            else
                QVERIFY2(row.lastUsedText.startsWith("Last used: "), qPrintable(row.lastUsedText));
        }
        render("applications-by-last-use");
        bridge_->setSortOrder("listed");
        stop();
    }

    // The bar of the space found: its parts are the tabs' figures, they add up to its total, they
    // fill the bar, and each opens its tab.
    void spaceBarAddsUpToTheTotals() {
        const std::string broken =
            testing::scratchHome() + "/.cache/huggingface/hub/models--org--half/blobs/x.incomplete";
        testing::writeFile(broken, "half");
        testing::backdate(broken, 7200);
        testing::backdate(testing::scratchHome() + "/.cache/huggingface/hub/models--org--half", 7200);
        // Beside a model, not in it: only this finding adds to what the models take.
        const std::string partial = testing::scratchHome() + "/.cache/lm-studio/models/pub/m/q5.gguf.part";
        testing::writeFile(partial, "partial");
        testing::backdate(partial, 7200);
        start(true);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->reclaim()->count() == 2, kEventTimeout);
        std::int64_t apps = 0, models = 0, images = 0;
        for (const auto& app : controller_->apps()) apps += app.isDetected ? app.sizeBytes.value_or(0) : 0;
        for (const auto& model : controller_->localModels()) models += model.sizeBytes;
        for (const auto& image : controller_->dockerImages()) images += imageBytes(image);
        // The incomplete download lies in its hub folder, which the HuggingFace model's size counts.
        const std::int64_t reclaimable = controller_->reclaimable().totalBytes(ReclaimKind::lmStudioPartials);
        QVERIFY(apps > 0 && models > 0 && images > 0);
        QCOMPARE(reclaimable, std::int64_t(7));
        const SpaceBreakdown breakdown = bridge_->spaceBreakdown();
        std::int64_t parts = 0;
        std::map<std::string, std::int64_t> byTab;
        for (const auto& part : breakdown.parts()) {
            parts += part.bytes;
            byTab[part.tab] += part.bytes;
        }
        QCOMPARE(parts, breakdown.totalBytes());
        QCOMPARE(breakdown.totalBytes(), apps + models + images + reclaimable);
        QCOMPARE(byTab["apps"], apps);
        QCOMPARE(byTab["containers"], images);
        QCOMPARE(byTab["models"], models + reclaimable);
        QCOMPARE(bridge_->spaceTotal(),
                 QString::fromStdString(formatByteCount(apps + models + images + reclaimable) + " found"));
        // The tabs' own totals say the same figures.
        QVERIFY2(bridge_->tabTotal().endsWith(QString::fromStdString(formatByteCount(apps))),
                 qPrintable(bridge_->tabTotal()));
        bridge_->selectTab("containers");
        QVERIFY2(bridge_->tabTotal().endsWith(QString::fromStdString(formatByteCount(images))),
                 qPrintable(bridge_->tabTotal()));
        bridge_->selectTab("apps");
        // Drawn: the parts fill the bar, one key each, and a click opens the part's tab.
        QTRY_VERIFY_WITH_TIMEOUT(item("spaceBar") && item("spaceBar")->isVisible(), kEventTimeout);
        QList<QQuickItem*> drawn, keys;
        for (auto* candidate : items()) {
            if (candidate->objectName() == "spacePart") drawn << candidate;
            if (candidate->objectName() == "spaceKey") keys << candidate;
        }
        QCOMPARE(drawn.size(), static_cast<qsizetype>(breakdown.parts().size()));
        QCOMPARE(keys.size(), drawn.size());
        double width = 0;
        for (auto* part : drawn) width += part->width();
        QVERIFY(std::abs(width - item("spaceBarParts")->width()) < 0.5);
        verifyWhollyShown(item("spaceBar"), "the space bar");
        render("applications-space-bar");
        auto keyFor = [&](const QString& title) -> QQuickItem* {
            for (auto* key : keys) {
                if (key->property("text").toString() == title) return key;
            }
            return nullptr;
        };
        QQuickItem* docker = keyFor("Docker images");
        QVERIFY(docker);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centreOf(docker));
        QTRY_COMPARE_WITH_TIMEOUT(bridge_->selectedTab(), QString("containers"), kEventTimeout);
        bridge_->selectTab("apps");
        QTRY_VERIFY_WITH_TIMEOUT(item("spaceBar") && item("spaceBar")->isVisible(), kEventTimeout);
        QTest::mouseClick(window_, Qt::LeftButton, {}, centreOf(item("spaceBarParts")->childItems().first()));
        QTRY_COMPARE_WITH_TIMEOUT(bridge_->selectedTab(), QString("apps"), kEventTimeout);
        stop();
        testing::removeTree(testing::scratchHome() + "/.cache/huggingface");
        testing::removeTree(partial);
    }

    // The breakdown of hand-made lists: only what is installed and sized counts, one part per
    // store in the list's order, Docker's exact figure before its text, nothing found no part.
    void spaceBreakdownOfLists() {
        AppInfo installed, absent, unsized;
        installed.isDetected = true;
        installed.sizeBytes = 1000;
        absent.sizeBytes = 5000;
        unsized.isDetected = true;
        LocalModel ollama{.name = "a", .source = "Ollama", .sizeBytes = 300, .path = "/store/a"};
        LocalModel studio{.name = "b", .source = "LM Studio (GGUF)", .sizeBytes = 20};
        LocalModel ollamaToo{.name = "c", .source = "Ollama", .sizeBytes = 7};
        LocalModel noSize{.name = "d", .source = "GPT4All", .sizeBytes = 0};
        DockerImage exact, fromText;
        exact.size = "1GB";
        exact.sizeBytes = 4000;
        fromText.size = "2KB";
        ReclaimReport reclaim;
        reclaim.findings.push_back({.paths = {"/store/orphan"}, .sizeBytes = 11});
        // Inside a listed model: its store's part holds it already.
        reclaim.findings.push_back({.paths = {"/store/a/old-revision"}, .sizeBytes = 500});
        SpaceBreakdown breakdown({installed, absent, unsized}, {ollama, studio, ollamaToo, noSize},
                                 {exact, fromText}, reclaim);
        const std::vector<SpacePart> expected{{"Applications", "apps", 1000},
                                              {"Ollama", "models", 307},
                                              {"LM Studio (GGUF)", "models", 20},
                                              {"Docker images", "containers", 6000},
                                              {"Reclaimable", "models", 11}};
        QCOMPARE(breakdown.parts(), expected);
        QCOMPARE(breakdown.totalBytes(), 1000 + 307 + 20 + 6000 + 11);
        SpaceBreakdown nothing({absent}, {noSize}, {}, {});
        QVERIFY(nothing.parts().empty());
        QCOMPARE(nothing.totalBytes(), 0);
    }

    // A Linux row names no macOS bundle or backup.
    void linuxRowsNameNoMacLocations() {
#ifdef __APPLE__
        QSKIP("the macOS wording is right on macOS");
#endif
        start();
        waitIdle();
        for (int i = 0; i < bridge_->apps()->count(); ++i) {
            const auto& row = bridge_->apps()->row(i);
            for (const QString& text : {row.installedVia, row.description, row.status, row.category})
                QVERIFY2(!text.contains("/Applications/") && !text.contains("macOS"), qPrintable(text));
        }
        QCOMPARE(static_cast<int>(std::count_if(controller_->apps().begin(), controller_->apps().end(),
                                                [](const AppInfo& app) { return app.name == "Hermes"; })),
                 1);
        stop();
    }

    // The last-use order: longest unused first, unknown last, ties as listed; the others as before.
    void lastUseOrder() {
        const std::vector<OrderedRow> rows{{"b", 10, 500},
                                           {"a", std::nullopt, std::nullopt},
                                           {"c", 30, 100},
                                           {"d", std::nullopt, 100},
                                           {"E", 20, std::nullopt}};
        const struct {
            RowSort sort;
            std::vector<int> expected;
        } cases[] = {
            {RowSort::lastUsed, {2, 3, 0, 1, 4}},
            {RowSort::size, {2, 4, 0, 1, 3}},
            {RowSort::name, {1, 0, 2, 3, 4}},
            {RowSort::listed, {0, 1, 2, 3, 4}},
        };
        for (const auto& c : cases) QCOMPARE(shownOrder(rows, "", c.sort), c.expected);
        QCOMPARE(rowSortNamed("used"), RowSort::lastUsed);
        QCOMPARE(shownOrder(rows, "e", RowSort::lastUsed), std::vector<int>{4});
    }

    // The keys: Ctrl+A and Delete in the Applications list, F5 and Ctrl+R rescan, Escape and
    // Return close a result even after text in it was selected.
    void keyboardShortcuts() {
        start();
        waitIdle();
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        int detected = 0;
        for (const auto& app : controller_->apps()) detected += app.isDetected ? 1 : 0;
        QCOMPARE(bridge_->selectedCount(), detected);
        QTest::keyClick(window_, Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QTest::keyClick(window_, Qt::Key_Escape);
        QVERIFY(!bridge_->modalOpen());

        size_t scans = 0;
        auto countScans = [&] {
            size_t count = 0;
            for (const auto& line : controller_->logs())
                count += line.find("Scan completed: ") != std::string::npos ? 1 : 0;
            return count;
        };
        scans = countScans();
        QTest::keyClick(window_, Qt::Key_F5);
        waitIdle();
        QTRY_COMPARE_WITH_TIMEOUT(countScans(), scans + 1, kEventTimeout);
        QTest::keyClick(window_, Qt::Key_R, Qt::ControlModifier);
        waitIdle();
        QTRY_COMPARE_WITH_TIMEOUT(countScans(), scans + 2, kEventTimeout);

        // A result whose text was selected still closes with Return.
        for (int i = 0; i < bridge_->apps()->count(); ++i) {
            if (bridge_->apps()->row(i).isSelected && bridge_->apps()->row(i).name != "Claude Code")
                bridge_->toggleApp(bridge_->apps()->row(i).source);
        }
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(item("retainedPaths") && item("retainedPaths")->isVisible(), kEventTimeout);
        auto* text = item("retainedPaths");
        QPoint from = text->mapToScene(QPointF(2, 6)).toPoint(),
               to = text->mapToScene(QPointF(80, 6)).toPoint();
        QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window_, to);
        QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(!text->property("selectedText").toString().isEmpty());
        QVERIFY(text->hasActiveFocus());
        QTest::keyClick(window_, Qt::Key_Return);
        QVERIFY(!bridge_->modalOpen());
        stop();
    }

    // The Trash view lists what an operation moved there and brings it back.
    void theTrashViewRestoresAnOperation() {
        start();
        waitIdle();
        bridge_->setMoveToTrash(true);
        bridge_->toggleApp(3);  // Claude Code
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        int operation = controller_->restorableOperation();
        QVERIFY(operation > 0);
        bridge_->dismissModal();
        QVERIFY(!testing::exists(at("~/.local/bin/claude")));

        bridge_->selectTab("trash");
        QCOMPARE(bridge_->headerTitle(), QString("Tarnwick's Trash"));
        QVERIFY(!bridge_->searchable());
        QVERIFY(bridge_->trash()->count() >= 1);
        const TrashRow& newest = bridge_->trash()->row(0);
        QCOMPARE(newest.number, operation);
        QVERIFY2(newest.description.contains("Claude Code"), qPrintable(newest.description));
        QVERIFY2(
            newest.contents.contains("~/.local/bin/claude") || newest.contents.contains("/.local/bin/claude"),
            qPrintable(newest.contents));
        QVERIFY(!newest.date.isEmpty() && !newest.sizeText.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(
            item("restoreOperationButton") && item("restoreOperationButton")->isVisible(), kEventTimeout);
        render("trash-view");
        // Empty asks for the typed code first.
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(item("emptyTrashButton")));
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QVERIFY(!bridge_->confirmationCode().isEmpty());
        render("trash-empty-confirmation");
        QTest::keyClick(window_, Qt::Key_Escape);
        QVERIFY(!bridge_->modalOpen());
        QTRY_VERIFY_WITH_TIMEOUT(
            item("restoreOperationButton") && item("restoreOperationButton")->isVisible(), kEventTimeout);
        QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, centreOf(item("restoreOperationButton")));
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QCOMPARE(bridge_->modalTitle(), QString("Restored"));
        QVERIFY(testing::exists(at("~/.local/bin/claude")));
        bridge_->dismissModal();
        for (int i = 0; i < bridge_->trash()->count(); ++i)
            QVERIFY(bridge_->trash()->row(i).number != operation);
        bridge_->setMoveToTrash(false);
        stop();
    }

    // What a screen reader reads: named controls that say what they act on, texts, tabs with
    // their selected state, disabled controls disabled, nothing hidden; an open modal a dialog
    // with the rest of the window out of the tree.
    void theAccessibilityTreeNamesEveryControl() {
        QAccessible::setActive(true);
        start();
        waitIdle();
        auto tree = accessibilityTree();
        QVERIFY(!tree.isEmpty());
        if (qEnvironmentVariableIsSet("TARNWICK_PRINT_TREE"))
            for (const auto& node : tree)
                qInfo() << node.role << node.name << node.state.disabled << node.state.selected
                        << node.state.invisible;
        const Accessed* apps = findAccessed(tree, QAccessible::PageTab, "Applications");
        const Accessed* trash = findAccessed(tree, QAccessible::PageTab, "Trash");
        QVERIFY(apps && trash);
        QVERIFY(apps->state.selected && !trash->state.selected);
        QVERIFY(findAccessed(tree, QAccessible::StaticText,
                             "Select tools for removal. Review before confirming."));
        const Accessed* uninstall = nullptr;
        for (const auto& node : tree) {
            if (node.role == QAccessible::Button && node.name.startsWith("Uninstall the 0 selected"))
                uninstall = &node;
        }
        QVERIFY(uninstall);
        QVERIFY2(!findAccessed(tree, QAccessible::Button, "Cancel"), "a hidden control is not presented");
        QVERIFY2(!findAccessed(tree, QAccessible::Button, "Delete llama3:latest"), "nor a hidden tab's");
        QVERIFY2(!findAccessed(tree, QAccessible::Dialog, ""), "nor a closed modal");

        bridge_->selectTab("models");
        QTest::qWait(20);
        tree = accessibilityTree();
        QVERIFY(findAccessed(tree, QAccessible::PageTab, "Local Models")->state.selected);
        QVERIFY(findAccessed(tree, QAccessible::Button, "Delete llama3:latest"));
        QVERIFY2(!findAccessed(tree, QAccessible::Button, "Delete"), "no button is named only for its verb");
        QVERIFY(findAccessed(tree, QAccessible::StaticText, "llama3:latest"));

        bridge_->selectTab("apps");
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QTRY_VERIFY_WITH_TIMEOUT(item("modalBackdrop")->isVisible(), kEventTimeout);
        render("confirmation-over-its-backdrop");
        tree = accessibilityTree();
        QVERIFY(findAccessed(tree, QAccessible::Dialog, "Uninstall 1 Application?"));
        QVERIFY(
            findAccessed(tree, QAccessible::EditableText, "Type the eight digit confirmation code manually"));
        QVERIFY2(!findAccessed(tree, QAccessible::PageTab, "Applications"),
                 "the window behind a modal is hidden");
        QVERIFY2(!findAccessed(tree, QAccessible::Button, "Scan System"),
                 "the window behind a modal is hidden");
        bridge_->dismissModal();
        stop();
        QAccessible::setActive(false);
    }

    // The focus ring lies on the grounds controls stand on, never on their fill, at 3:1 at least.
    void theFocusRingHasContrast() {
        WarmPalette palette;
        for (const QColor& ground : palette.focusGrounds()) {
            double ratio = WarmPalette::contrastRatio(palette.focusRing, ground);
            QVERIFY2(
                ratio >= 3.0,
                qPrintable(QString("%1 on %2: %3").arg(palette.focusRing.name(), ground.name()).arg(ratio)));
        }
        // Why the ring stands outside: on the copper fill itself it would not be seen.
        QVERIFY(WarmPalette::contrastRatio(palette.copper, palette.action) < 3.0);
        QCOMPARE(qRound(WarmPalette::contrastRatio(Qt::white, Qt::black) * 10), 210);
    }

    // Paths from the home read from "~" in the plan, the result and the console; a sibling of
    // the home whose name only starts like it keeps its full path.
    void pathsFromTheHomeReadFromTilde() {
        const std::string home = homeDirectory();
        const struct {
            const char* name;
            std::string text, shown;
        } cases[] = {
            {"a path", home + "/.claude/settings.json", "~/.claude/settings.json"},
            {"the home itself", "Kept " + home + ": in use", "Kept ~: in use"},
            {"inside a line", "Removed: " + home + "/a, " + home + "/b", "Removed: ~/a, ~/b"},
            {"in brackets", "(" + home + "/x)", "(~/x)"},
            {"a sibling", home + "2/x", home + "2/x"},
            {"inside another path", "/mnt" + home + "/x", "/mnt" + home + "/x"},
        };
        for (const auto& c : cases) QCOMPARE(homeShortenedText(c.text), c.shown);

        start();
        waitIdle();
        bridge_->toggleApp(3);
        bridge_->requestUninstallSelected();
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        bool tilde = false;
        for (int i = 0; i < bridge_->plan()->count(); ++i) {
            const auto& row = bridge_->plan()->row(i);
            if (row.path.endsWith("/.local/bin/claude")) {
                tilde = row.path.startsWith("~/") && row.fullPath.startsWith(QString::fromStdString(home));
            }
        }
        QVERIFY(tilde);
        typeCode(bridge_->confirmationCode());
        QTest::keyClick(window_, Qt::Key_Return);
        waitIdle();
        QTRY_VERIFY_WITH_TIMEOUT(controller_->resultAlert().has_value(), kEventTimeout);
        QVERIFY2(!bridge_->resultSummary().contains(QString::fromStdString(home + "/")),
                 qPrintable(bridge_->resultSummary()));
        QVERIFY(bridge_->resultSummary().contains("~/"));
        // On screen a path may wrap after each "/"; what is copied has no mark of that.
        QTRY_VERIFY_WITH_TIMEOUT(item("retainedPaths") && item("retainedPaths")->isVisible(), kEventTimeout);
        auto* paths = item("retainedPaths");
        QVERIFY(paths->property("text").toString().contains(QString::fromUtf8("/\u200B")));
        paths->forceActiveFocus();
        QMetaObject::invokeMethod(paths, "selectAll");
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(window_, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), bridge_->resultSummary(),
                                  kEventTimeout);
        render("result-paths-wrap");
        verifyHangingIndent(paths);
        bridge_->dismissModal();
        stop();
    }

    // A stop that succeeds is told in the console, with no modal; an image's removal says once
    // that it is permanent.
    void dockerStopAndRemovalTexts() {
        start(true);
        waitIdle();
        runner_->answer("stop", testing::ScriptedRunner::ok(std::string(64, '1') + "\n"));
        bridge_->selectTab("containers");
        bridge_->stopContainer(bridge_->containers()->row(0).source);
        waitIdle();
        QVERIFY(!bridge_->modalOpen());
        bool told = false;
        for (const auto& line : controller_->logs()) told |= line.find("Stopped web") != std::string::npos;
        QVERIFY(told);

        int unused = -1;
        for (int i = 0; i < bridge_->images()->count(); ++i) {
            if (bridge_->images()->row(i).canRemove) unused = i;
        }
        QVERIFY(unused >= 0);
        bridge_->setMoveToTrash(true);  // which a Docker removal cannot follow
        bridge_->requestRemoveImage(bridge_->images()->row(unused).source);
        QTRY_VERIFY_WITH_TIMEOUT(bridge_->confirmationOpen(), kEventTimeout);
        QString shown = bridge_->modalMessage() + "\n" + bridge_->planNotes();
        QCOMPARE(shown.count("Docker removal is permanent"), 1);
        render("confirmation-image");
        bridge_->dismissModal();
        bridge_->setMoveToTrash(false);
        stop();
    }

    // A desktop application found only as a program in a bin folder reads as the tool it is here.
    void aProgramFoundOnTheSearchPathIsNotADesktopApplication() {
        start();
        waitIdle();
        auto categoryOf = [&](const QString& name) {
            for (int i = 0; i < bridge_->apps()->count(); ++i) {
                if (bridge_->apps()->row(i).name == name) return bridge_->apps()->row(i).category;
            }
            return QString();
        };
        QCOMPARE(categoryOf("Ollama"), QString("Desktop Application"));  // only its data is here
        testing::writeFile(at("/usr/bin/ollama"), "#!/bin/sh\n", 0755);
        bridge_->scan();
        waitIdle();
        QCOMPARE(categoryOf("Ollama"), QString("Terminal / CLI Tool"));
        stop();
    }
};

}  // namespace tarnwick

namespace tarnwick::testing {
void setScratchHome(const std::string& path);
}

int main(int argc, char** argv) {
    std::string pattern = "/tmp/tarnwick-window-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_QUICK_BACKEND", "software", 0);
    tarnwick::testing::setScratchHome(pattern);
    QGuiApplication application(argc, argv);
    tarnwick::WindowTest test;
    int status = QTest::qExec(&test, argc, argv);
    tarnwick::testing::removeTree(pattern);
    return status;
}

#include "WindowTest.moc"
