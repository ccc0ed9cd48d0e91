/*
 * Tests how the headless shell dispatches commands: names must match exactly, argument faults come
 * back in the order the arguments are read and leave no trace on disk or in the running
 * configuration, a bytes payload fails the first argument, asynchronous commands answer from a
 * task even while the main thread is held, and the accessibility commands report success. BigStack
 * checks run_on_thread_with_stack: its thread gets at least the stack asked for, and an impossible
 * size is refused with the system's error before the body runs.
 */
#include <gmock/gmock.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <filesystem>

#include "app/big_stack.h"
#include "app_fixture.h"

namespace tandrel::app {
namespace {

namespace fs = std::filesystem;

TEST_F(AppCommands, NamesAreMatchedExactly) {
    // Case, a trailing space, camelCase and the empty name are all refused; the error quotes the
    // name verbatim, so "" gives "Command  not found" with two spaces.
    for (const char* name : {"Load_Config", "LOAD_CONFIG", "load_config ", "loadConfig", ""}) {
        shell::Answer a = call(name);
        EXPECT_FALSE(a.ok) << name;
        EXPECT_EQ(a.value, text(std::string("Command ") + name + " not found"));
    }
}

// Every command reads its arguments in order before its body runs; a fault changes nothing.
TEST_F(AppCommands, ArgumentFaultsAreReportedInReadingOrder) {
    // Each case fails at its first faulty argument: keychain_set with a provider reports the
    // missing key, a missing key and a wrong type are worded differently, and "paused" as the
    // integer 1 fails the boolean check.
    const struct {
        const char* command;
        json::Value args;
        const char* error;
    } cases[] = {
        {"save_config", json::Object{},
         "invalid args `newConfig` for command `save_config`: command save_config missing "
         "required key newConfig"},
        {"save_config", json::Object{{"newConfig", nullptr}},
         "invalid args `newConfig` for command `save_config`: invalid type: null, expected "
         "struct AppConfig"},
        {"save_config", json::Object{{"newConfig", json::Object{{"paused", json::Value::u64(1)}}}},
         "invalid args `newConfig` for command `save_config`: invalid type: integer `1`, "
         "expected a boolean"},
        {"export_profile", json::Object{},
         "invalid args `path` for command `export_profile`: command export_profile missing "
         "required key path"},
        {"import_profile", json::Object{{"path", nullptr}},
         "invalid args `path` for command `import_profile`: invalid type: null, expected a "
         "string"},
        {"keychain_get", json::Object{{"provider", json::Value::u64(3)}},
         "invalid args `provider` for command `keychain_get`: invalid type: integer `3`, "
         "expected a string"},
        {"keychain_set", json::Object{},
         "invalid args `provider` for command `keychain_set`: command keychain_set missing "
         "required key provider"},
        {"keychain_set", json::Object{{"provider", "anthropic"}},
         "invalid args `key` for command `keychain_set`: command keychain_set missing required "
         "key key"},
        {"keychain_delete", json::Object{{"key", "x"}},
         "invalid args `provider` for command `keychain_delete`: command keychain_delete "
         "missing required key provider"},
        {"ai_chat", json::Object{{"messages", json::Array{}}},
         "invalid args `config` for command `ai_chat`: command ai_chat missing required key "
         "config"},
    };
    // Started with the defaults so the final comparison has a known running configuration.
    start(config::AppConfig::defaults());
    for (const auto& c : cases) {
        shell::Answer a = call(c.command, c.args);
        EXPECT_FALSE(a.ok) << c.command;
        EXPECT_EQ(a.value, text(c.error));
    }
    // No case wrote anything under the configuration home.
    EXPECT_TRUE(nothing_written(home_));
    EXPECT_EQ(running(), config::AppConfig::defaults());
}

TEST_F(AppCommands, ABytesPayloadFailsTheFirstArgument) {
    start();
    // A bytes payload carries no keyed values, so the first argument export_profile reads, path,
    // fails.
    shell::Answer a = shell_->invoke_bytes("export_profile");
    EXPECT_EQ(a.value, text("invalid args `path` for command `export_profile`: command "
                            "export_profile expected a value for key path but the IPC call used "
                            "a bytes payload"));
}

// The asynchronous commands are all matched and answered from a task, which reads the
// arguments itself.
TEST_F(AppCommands, AsynchronousCommandsAnswerFromATask) {
    start();
    // Called with an empty object, each fails on an argument it reads itself.
    for (const char* name :
         {"ai_chat", "ai_test_connection", "run_action_sequence", "paste_at_cursor"}) {
        shell::Answer a = call(name);
        EXPECT_FALSE(a.ok) << name;
        ASSERT_TRUE(a.value.is_string()) << name;
        EXPECT_THAT(a.value.as_string(), ::testing::StartsWith("invalid args `")) << name;
    }
}

TEST_F(AppCommands, AsynchronousCommandsDoNotWaitForTheMainThread) {
    start();
    // Hold the main thread while the task answers: a task needing it would never finish.
    shell::Answer a;
    // call() runs inside run_on_main, so the main thread stays held until the task's answer
    // arrives; a command that needed the main thread would never answer.
    shell_->app().run_on_main([&] { a = call("paste_at_cursor"); });
    EXPECT_THAT(a.value.as_string(), ::testing::HasSubstr("`text`"));
}

TEST_F(AppCommands, AccessibilityCommandsAlwaysSucceed) {
    shell::Answer check = call("check_accessibility_permission");
    EXPECT_TRUE(check.ok);
    EXPECT_EQ(check.value, json::Value(true));
    // An extra argument is ignored rather than refused.
    shell::Answer open = call("open_accessibility_settings", json::Object{{"ignored", 1}});
    EXPECT_TRUE(open.ok);
    EXPECT_TRUE(open.value.is_null());
}

// The size of the calling thread's stack, as the system reserved it.
std::size_t current_stack_size() {
#ifdef _WIN32
    // The stack's lowest and highest addresses; their difference is the reserved size.
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return static_cast<std::size_t>(high - low);
#else
    // pthread_getattr_np reads the attributes of the running thread, including the stack size the
    // system gave it.
    std::size_t got = 0;
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &got);
    pthread_attr_destroy(&attr);
    return got;
#endif
}

TEST(BigStack, TheThreadGetsTheStackAskedFor) {
    // 8 MiB is 8,388,608 bytes; the check is at-least because the system may round the size up.
    constexpr std::size_t kEight = 8 * 1024 * 1024;
    std::size_t got = 0;
    ASSERT_TRUE(run_on_thread_with_stack(kEight, [&] { got = current_stack_size(); }));
    EXPECT_GE(got, kEight);

    bool ran = false;
    // 2^62 bytes cannot be reserved, so the call fails with the system's error and the body never
    // runs.
    Status refused = run_on_thread_with_stack(std::size_t{1} << 62, [&] { ran = true; });
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), ::testing::HasSubstr("(os error "));
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tandrel::app
