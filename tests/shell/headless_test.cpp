/*
 * Tests drive a HeadlessShell built from a ShellSetup. invoke sends a named command with its
 * arguments to the setup's command_handler and waits for the Answer that the handler's Request
 * resolves or rejects, which may come from a runtime task. At construction, manage runs before the
 * setup hook, which runs once, and every event the app emits is recorded in order.
 * FakeHotkeyService registers combos and can refuse the next one, and when global_hotkeys is set,
 * press forwards to the hotkey_handler. Destroying the shell waits for its spawned tasks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shell/headless/headless_shell.h"

namespace tandrel::shell {
namespace {

using namespace std::chrono;

const KeyCombo kCtrlP{kControl, Code::KeyP};
const KeyCombo kAltQ{kAlt, Code::KeyQ};

// Answers "echo" with its arguments, spawns "later" as a task, drops "drop" unanswered and
// matches nothing else.
ShellSetup echo_setup() {
    ShellSetup s;
    // The return value says whether the handler took the name: true counts as handled even if no
    // answer is sent, while false leads to the "Command ... not found" answer.
    s.command_handler = [](Request req) {
        if (req.name() == "echo") {
            req.resolve(req.args());
            return true;
        }
        if (req.name() == "later") {
            App& app = req.app();
            // The lambda copies req, so the request outlives the handler's return and its answer
            // comes later from a task thread, which invoke still receives.
            app.runtime().spawn([req] { req.reject_text("from a task"); });
            return true;
        }
        // "drop" is claimed but never answered, so its invoke can only end at its time limit.
        return req.name() == "drop";
    };
    return s;
}

TEST(HeadlessShell, AnswersCommandsAndRejectsUnknownNames) {
    HeadlessShell shell(echo_setup());
    Answer echo = shell.invoke("echo", json::Object{{"a", 1}});
    EXPECT_TRUE(echo.ok);
    EXPECT_EQ(echo.value, json::Value(json::Object{{"a", 1}}));

    Answer task = shell.invoke("later");
    EXPECT_FALSE(task.ok);
    EXPECT_EQ(task.value, json::Value("from a task"));

    // Names match exactly: "Echo" differs from "echo" only by case, the handler returns false, and
    // the shell answers with the not-found text.
    Answer unknown = shell.invoke("Echo");
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.value, json::Value("Command Echo not found"));

    // No resolve or reject ever comes, so invoke returns after the five-second limit with ok
    // false.
    Answer dropped = shell.invoke("drop", json::Object{}, seconds(5));
    EXPECT_FALSE(dropped.ok);
}

TEST(HeadlessShell, ManagesStateRunsSetupOnceAndRecordsEvents) {
    int setups = 0;
    ShellSetup s;
    // Puts an int of 7 into the app's state, which setup reads back by type with app.state<int>().
    s.manage = [](App& app) { app.manage(std::make_shared<int>(7)); };
    s.setup = [&](App& app) {
        ++setups;
        EXPECT_EQ(app.state<int>(), 7);  // managed before the hook runs
        (void)app.emit("ready", json::Value(true));
        // A failing hook does not stop construction: its error is kept for setup_status(), and the
        // event it emitted stays recorded.
        return Status(err("hook failed"));
    };
    HeadlessShell shell(std::move(s));
    EXPECT_EQ(setups, 1);
    EXPECT_EQ(shell.setup_status().error(), "hook failed");
    (void)shell.app().emit("tandrel://config-updated", json::Object{{"paused", true}});
    // Events keep emission order: the hook's "ready" comes first and the later emit second, each
    // with its name and JSON payload.
    auto events = shell.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "ready");
    EXPECT_EQ(events[1].name, "tandrel://config-updated");
    EXPECT_EQ(events[1].payload, json::Value(json::Object{{"paused", true}}));
}

// While a synchronous command runs, nothing else gets the main thread.
TEST(HeadlessShell, MainThreadWorkIsSerialized) {
    std::atomic<bool> in_command{false};
    std::atomic<bool> overlapped{false};
    ShellSetup s;
    s.command_handler = [&](Request req) {
        in_command = true;
        std::this_thread::sleep_for(milliseconds(100));
        in_command = false;
        req.resolve(nullptr);
        return true;
    };
    HeadlessShell shell(std::move(s));
    Answer answer;
    // invoke blocks, so it runs on its own thread while this thread waits for the handler to start
    // and then queues work with run_on_main.
    std::thread caller([&] { answer = shell.invoke("slow"); });
    while (!in_command)
        std::this_thread::yield();
    // The closure records in_command when it runs, so false means it ran only after the handler
    // had cleared the flag.
    shell.app().run_on_main([&] { overlapped = in_command.load(); });
    caller.join();
    EXPECT_TRUE(answer.ok);
    EXPECT_FALSE(overlapped);
}

TEST(HeadlessShell, WaitsForTasksWhenDestroyed) {
    std::atomic<bool> finished{false};
    {
        HeadlessShell shell(ShellSetup{});
        // The shell is destroyed right after this spawn, so finished being true afterwards shows
        // that destruction waited out the 50 ms task.
        shell.app().runtime().spawn([&] {
            std::this_thread::sleep_for(milliseconds(50));
            finished = true;
        });
    }
    EXPECT_TRUE(finished);
}

TEST(HeadlessShell, CallsWithABytesPayloadReachTheHandler) {
    ShellSetup s;
    s.command_handler = [](Request req) {
        // arg returns a Result, and with a bytes payload it fails. The handler then rejects with
        // that error text, which names the key, the command and the bytes cause.
        auto v = req.arg("path");
        req.reject_text(v ? "read" : v.error());
        return true;
    };
    HeadlessShell shell(std::move(s));
    // invoke_bytes sends the call as a bytes payload, so no keyed argument can be read.
    EXPECT_EQ(shell.invoke_bytes("import_profile").value,
              json::Value("invalid args `path` for command `import_profile`: command "
                          "import_profile expected a value for key path but the IPC call used a "
                          "bytes payload"));
}

TEST(FakeHotkeys, RegistersEachCombinationOnceAndRefusesOnRequest) {
    FakeHotkeyService hk;
    EXPECT_TRUE(hk.register_combo(kCtrlP));
    // A second registration of the same combo fails while the first stays registered.
    EXPECT_FALSE(hk.register_combo(kCtrlP));  // taken
    // Only the next register_combo fails, with this text as its error.
    hk.refuse_next("taken by another program");
    Status refused = hk.register_combo(kAltQ);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "taken by another program");
    EXPECT_TRUE(hk.register_combo(kAltQ));  // only the next one was refused
    // registered() lists combos in registration order, and the refused attempt added nothing.
    EXPECT_THAT(hk.registered(), ::testing::ElementsAre(kCtrlP, kAltQ));
    EXPECT_TRUE(hk.unregister_all());
    EXPECT_TRUE(hk.registered().empty());
}

TEST(FakeHotkeys, PressesReachTheHandlerInsideTheShell) {
    std::vector<KeyState> seen;
    ShellSetup s;
    s.global_hotkeys = true;
    s.hotkey_handler = [&](App&, const KeyCombo& c, KeyState state) {
        EXPECT_EQ(c, kCtrlP);
        seen.push_back(state);
    };
    HeadlessShell shell(std::move(s));
    ASSERT_TRUE(shell.hotkeys().register_combo(kCtrlP));
    // press returns true for a registered combo, and false for kAltQ, which was never registered,
    // in which case the handler is not called.
    EXPECT_TRUE(shell.hotkeys().press(kCtrlP));
    EXPECT_TRUE(shell.hotkeys().press(kCtrlP, KeyState::Released));
    EXPECT_FALSE(shell.hotkeys().press(kAltQ));
    EXPECT_THAT(seen, ::testing::ElementsAre(KeyState::Pressed, KeyState::Released));
}

// A worker re-registering while the handler runs must not deadlock against the main thread.
TEST(FakeHotkeys, RegistrationFromATaskDuringAPressDoesNotDeadlock) {
    ShellSetup s;
    s.global_hotkeys = true;
    s.hotkey_handler = [](App& app, const KeyCombo&, KeyState) {
        // The spawned task registers another combo from a worker thread while the press may still
        // be in progress on the main thread.
        app.runtime().spawn([&app] { (void)app.hotkeys().register_combo(kAltQ); });
    };
    HeadlessShell shell(std::move(s));
    ASSERT_TRUE(shell.hotkeys().register_combo(kCtrlP));
    shell.hotkeys().press(kCtrlP);
    shell.app().runtime().wait_idle();
    EXPECT_THAT(shell.hotkeys().registered(), ::testing::ElementsAre(kCtrlP, kAltQ));
}

}  // namespace
}  // namespace tandrel::shell
