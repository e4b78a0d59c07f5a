#pragma once

// Small COM helpers for the WebView2 backend: an owning interface pointer and
// completion or event handlers made from C++ callables.

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace brindova::platform::webview2 {

// Owns one reference to a COM object.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            pointer_ = std::exchange(other.pointer_, nullptr);
        }
        return *this;
    }
    ~ComRef() { reset(); }

    // Takes a new reference to `pointer`.
    static ComRef share(T* pointer) {
        ComRef ref;
        ref.pointer_ = pointer;
        if (pointer != nullptr) pointer->AddRef();
        return ref;
    }

    void reset() {
        if (pointer_ != nullptr) std::exchange(pointer_, nullptr)->Release();
    }
    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // For out-parameters that hand over a reference.
    T** put() {
        reset();
        return &pointer_;
    }

    // The same object through another of its interfaces; empty when it has
    // none (an older runtime).
    template <class U>
    ComRef<U> query() const {
        ComRef<U> other;
        if (pointer_ != nullptr) pointer_->QueryInterface(U::iid, reinterpret_cast<void**>(other.put()));
        return other;
    }

private:
    T* pointer_ = nullptr;
};

// COM objects end through Release alone, never through a pointer to one of
// their interfaces, so those need no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// IUnknown for one COM interface, with the object's own reference count;
// the object deletes itself when the last reference goes. `Derived` makes
// this a friend when its destructor is private.
template <class Derived, class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(requested, IID_IUnknown) || IsEqualIID(requested, Interface::iid)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Derived*>(this);
        return left;
    }

protected:
    ComObject() = default;
    ~ComObject() = default;

private:
    std::atomic<ULONG> references_{1};
};

// A handler object for `Interface`, whose one method is
// HRESULT Invoke(Args...), calling `function`. WebView2 calls handlers on the
// thread that registered them; exceptions never cross into it.
template <class Interface, class... Args>
class ComCallback final : public ComObject<ComCallback<Interface, Args...>, Interface> {
public:
    explicit ComCallback(std::function<HRESULT(Args...)> function) : function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            return function_ ? function_(args...) : S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    friend class ComObject<ComCallback<Interface, Args...>, Interface>;
    ~ComCallback() = default;

    std::function<HRESULT(Args...)> function_;
};

#pragma GCC diagnostic pop

template <class Method>
struct InvokeSignature;
template <class Interface, class... Args>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> {
    using Callback = ComCallback<Interface, Args...>;
    using Function = std::function<HRESULT(Args...)>;
};

// A new handler for `Interface`, owned by the returned reference.
template <class Interface, class Function>
ComRef<Interface> make_callback(Function&& function) {
    using Signature = InvokeSignature<decltype(&Interface::Invoke)>;
    ComRef<Interface> handler;
    *handler.put() = new typename Signature::Callback(typename Signature::Function(std::forward<Function>(function)));
    return handler;
}

}  // namespace brindova::platform::webview2
