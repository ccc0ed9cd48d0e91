/*
 * Keeps an in-memory table of registered key combinations for tests, guarded by one recursive
 * lock. Registration, clearing and key-down delivery go through on_main, which hands them to the
 * dispatcher from set_main_dispatcher or, when none is set, runs them on the calling thread. The
 * handler runs with the lock held, so it may call back into the service on that thread.
 */
#include "shell/headless/fake_hotkeys.h"

#include <algorithm>
#include <utility>

namespace tandrel::shell {

void FakeHotkeyService::set_handler(Handler handler) {
    std::lock_guard lock(table_lock_);
    handler_ = std::move(handler);
}

void FakeHotkeyService::set_main_dispatcher(MainDispatcher main) {
    std::lock_guard lock(table_lock_);
    main_ = std::move(main);
}

void FakeHotkeyService::on_main(const std::function<void()>& fn) const {
    MainDispatcher main;
    {
        std::lock_guard lock(table_lock_);
        // The dispatcher is copied under the lock and called after the lock is released, so
        // table_lock_ is not held while the dispatcher takes its own lock.
        main = main_;
    }
    if (main)
        main(fn);
    else
        fn();
}

Status FakeHotkeyService::register_combo(const KeyCombo& combo) {
    Status result;
    on_main([&] {
        std::lock_guard lock(table_lock_);
        if (!refuse_.empty()) {
            // A refusal from refuse_next is used up by this one call, and it wins even over a
            // duplicate: exchange leaves refuse_ empty for the next registration.
            result = err(std::exchange(refuse_, {}));
        } else if (std::find(table_.begin(), table_.end(), combo) != table_.end()) {
            result = err("hot key already registered");
        } else {
            table_.push_back(combo);
        }
    });
    return result;
}

Status FakeHotkeyService::unregister_all() {
    on_main([&] {
        std::lock_guard lock(table_lock_);
        table_.clear();
    });
    return {};
}

std::vector<KeyCombo> FakeHotkeyService::registered() const {
    std::lock_guard lock(table_lock_);
    return table_;
}

bool FakeHotkeyService::press(const KeyCombo& combo, KeyState state) {
    bool found = false;
    auto deliver = [&] {
        std::lock_guard lock(table_lock_);
        found = std::find(table_.begin(), table_.end(), combo) != table_.end();
        // A registered combo reports true even when no handler is set.
        if (found && handler_) handler_(combo, state);
    };
    // Key-down arrives on the main thread, key-up on a thread of the service's own.
    if (state == KeyState::Pressed)
        on_main(deliver);
    else
        deliver();
    return found;
}

void FakeHotkeyService::refuse_next(std::string error) {
    std::lock_guard lock(table_lock_);
    refuse_ = std::move(error);
}

}  // namespace tandrel::shell
