#pragma once

#include <windows.h>
// After windows.h.
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace tandrel::shell::windows {

// Holds one reference to a COM object of our own declarations (anything with lpVtbl).
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* adopted) : p_(adopted) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ~Ref() { reset(); }

    // Takes a new reference to a borrowed pointer.
    static Ref borrow(T* p) {
        if (p) p->lpVtbl->AddRef(p);
        return Ref(p);
    }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->lpVtbl->Release(p);
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        reset();
        return &p_;
    }

private:
    T* p_ = nullptr;
};

// A handler object the runtime calls back: IUnknown for its own interface ID and Invoke,
// which forwards to a function. Made with one reference, which the maker hands over.
template <class Iface, class Vtbl, class... Args>
class Callback : public Iface {
public:
    using Fn = std::function<HRESULT(Args...)>;

    static Iface* make(const GUID& iid, Fn fn) { return new Callback(iid, std::move(fn)); }

private:
    Callback(const GUID& iid, Fn fn) : iid_(iid), fn_(std::move(fn)) { this->lpVtbl = &kVtbl; }

    static Callback* self(Iface* i) { return static_cast<Callback*>(i); }
    static HRESULT STDMETHODCALLTYPE query(Iface* i, REFIID riid, void** out) {
        if (!out) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, self(i)->iid_)) {
            add_ref(i);
            *out = i;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    static ULONG STDMETHODCALLTYPE add_ref(Iface* i) { return ++self(i)->refs_; }
    static ULONG STDMETHODCALLTYPE release(Iface* i) {
        ULONG left = --self(i)->refs_;
        if (left == 0) delete self(i);
        return left;
    }
    static HRESULT STDMETHODCALLTYPE invoke(Iface* i, Args... args) {
        return self(i)->fn_ ? self(i)->fn_(args...) : S_OK;
    }

    static constexpr Vtbl kVtbl{query, add_ref, release, invoke};
    GUID iid_;
    Fn fn_;
    std::atomic<ULONG> refs_{1};
};

}  // namespace tandrel::shell::windows
