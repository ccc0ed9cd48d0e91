#include "user_keyboard.h"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tandrel::testing {

namespace {

template <class T>
struct Freed {
    T* p;
    ~Freed() { std::free(p); }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

template <class T>
Freed<T> own(T* p) {
    return Freed<T>{p};
}

std::vector<xcb_keycode_t> down_in(const std::uint8_t* bits) {
    std::vector<xcb_keycode_t> down;
    for (int code = 8; code < 256; ++code)
        if (bits[code / 8] & (1 << (code % 8))) down.push_back(static_cast<xcb_keycode_t>(code));
    return down;
}

}  // namespace

UserKeyboard::UserKeyboard() : c_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(c_)) throw std::runtime_error("cannot open the display");
    const auto* xtest = xcb_get_extension_data(c_, &xcb_test_id);
    const auto* xi = xcb_get_extension_data(c_, &xcb_input_id);
    if (!xtest || !xtest->present || !xi || !xi->present)
        throw std::runtime_error("the display has no XTEST or no XInput");
    xi_opcode_ = xi->major_opcode;
    xi_first_event_ = xi->first_event;
    auto version =
        own(xcb_input_xi_query_version_reply(c_, xcb_input_xi_query_version(c_, 2, 2), nullptr));
    if (!version || version->major_version < 2)
        throw std::runtime_error("the display has no XInput 2");

    auto devices = own(xcb_input_xi_query_device_reply(
        c_, xcb_input_xi_query_device(c_, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!devices) throw std::runtime_error("cannot list the input devices");
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.p); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD) continue;
        std::string name(xcb_input_xi_device_info_name(it.data), it.data->name_len);
        (name.find("XTEST") != std::string::npos ? xtest_id_ : device_id_) = it.data->deviceid;
    }
    if (!xtest_id_ || !device_id_)
        throw std::runtime_error("the display has no keyboard device besides XTEST's");

    const xcb_setup_t* setup = xcb_get_setup(c_);
    auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto map = own(xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, count), nullptr));
    if (!map) throw std::runtime_error("cannot read the keyboard map");
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.p);
    int width = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k) {
        // The first two columns: the key's plain and shifted symbols.
        for (int col = 0; col < 2 && col < width; ++col) {
            syms_.push_back(syms[k * width + col]);
            codes_.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + k));
        }
    }
}

UserKeyboard::~UserKeyboard() {
    xcb_disconnect(c_);
}

xcb_keycode_t UserKeyboard::code(xcb_keysym_t sym) const {
    for (std::size_t i = 0; i < syms_.size(); ++i)
        if (syms_[i] == sym) return codes_[i];
    throw std::runtime_error("no key for keysym " + std::to_string(sym));
}

void UserKeyboard::send(Source from, xcb_keycode_t code, bool down) {
    if (from == Source::Xtest) {
        xcb_test_fake_input(c_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
    } else {
        // The XInput 1 device events that XTEST sends as coming from that device.
        auto type = static_cast<std::uint8_t>(
            xi_first_event_ + (down ? XCB_INPUT_DEVICE_KEY_PRESS : XCB_INPUT_DEVICE_KEY_RELEASE));
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            static_cast<std::uint8_t>(device_id_));
    }
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void UserKeyboard::key(Source from, xcb_keysym_t sym, bool down) {
    send(from, code(sym), down);
}

void UserKeyboard::release_all() {
    for (Source s : {Source::Xtest, Source::Device})
        for (xcb_keycode_t code : down_on(s))
            send(s, code, false);
    for (xcb_keycode_t code : down_on_core())
        send(Source::Xtest, code, false);
}

void UserKeyboard::tap(Source from, xcb_keysym_t sym) {
    key(from, sym, true);
    key(from, sym, false);
}

std::vector<xcb_keycode_t> UserKeyboard::down_on_core() {
    auto keys = own(xcb_query_keymap_reply(c_, xcb_query_keymap(c_), nullptr));
    if (!keys) throw std::runtime_error("cannot read the keys down");
    return down_in(keys->keys);
}

std::vector<xcb_keycode_t> UserKeyboard::down_on(Source device) {
    std::uint16_t id = device == Source::Xtest ? xtest_id_ : device_id_;
    auto state = own(xcb_input_query_device_state_reply(
        c_, xcb_input_query_device_state(c_, static_cast<std::uint8_t>(id)), nullptr));
    if (!state) throw std::runtime_error("cannot read a device's keys");
    for (auto it = xcb_input_query_device_state_classes_iterator(state.p); it.rem;
         xcb_input_input_state_next(&it)) {
        if (it.data->class_id == XCB_INPUT_INPUT_CLASS_KEY)
            return down_in(reinterpret_cast<const xcb_input_key_state_t*>(it.data)->keys);
    }
    return {};
}

}  // namespace tandrel::testing
