// The unknown interface and class factories: the root of every COM object of the platform.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/guid.h"
#include "platform/base/types.h"

namespace plat {

// A GUID from a braced literal at compile time, so that interface identifiers are constants
// that static objects of a server can use before any initialiser has run.
consteval win::GUID ConstGuid(std::string_view text) {
    auto hex = [&](std::size_t at, std::size_t digits) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            char c = text[at + i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : throw "not a hexadecimal digit";
            v = v << 4 | static_cast<std::uint32_t>(d);
        }
        return v;
    };
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-')
        throw "not a braced GUID";
    win::GUID g;
    g.Data1 = hex(1, 8);
    g.Data2 = static_cast<win::WORD>(hex(10, 4));
    g.Data3 = static_cast<win::WORD>(hex(15, 4));
    constexpr std::size_t kAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (std::size_t i = 0; i < 8; ++i) g.Data4[i] = static_cast<win::BYTE>(hex(kAt[i], 2));
    return g;
}

}  // namespace plat

namespace win {

// Every interface carries its identifier as `kIid`, which IidOf and QueryInterface helpers read.
struct IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{00000000-0000-0000-C000-000000000046}");

    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

  protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    static constexpr IID kIid = plat::ConstGuid("{00000001-0000-0000-C000-000000000046}");

    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

  protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

template <class I>
constexpr const IID& IidOf() {
    return I::kIid;
}

// An owning interface pointer: AddRef on copy, Release on destruction.
template <class T>
class ComPtr {
  public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference of `p`.
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(const ComPtr& o) {
        ComPtr(o).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& o) noexcept {
        ComPtr(std::move(o)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) {
        Reset();
        return *this;
    }

    // Adopts a reference the caller already holds (the out-parameter of QueryInterface).
    static ComPtr Attach(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() {
        if (T* p = std::exchange(p_, nullptr)) p->Release();
    }
    void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For out-parameters: releases what is held first.
    T** GetAddressOf() {
        Reset();
        return &p_;
    }
    void** VoidAddress() { return reinterpret_cast<void**>(GetAddressOf()); }

    // QueryInterface for U; an empty result on failure.
    template <class U>
    HRESULT As(ComPtr<U>& out) const {
        if (!p_) return E_POINTER;
        return p_->QueryInterface(IidOf<U>(), out.VoidAddress());
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

  private:
    T* p_ = nullptr;
};

}  // namespace win

namespace plat {

// A COM object implementing `Interfaces...` (each derived from IUnknown) with an atomic reference
// count that starts at 0, as a class factory's new object does before its first QueryInterface.
// The object deletes itself when the count returns to 0.
template <class... Interfaces>
class ComObject : public Interfaces... {
  public:
    win::HRESULT QueryInterface(win::REFIID iid, void** object) override {
        if (!object) return win::E_POINTER;
        *object = nullptr;
        if (iid == win::IID_IUnknown) {
            *object = static_cast<win::IUnknown*>(static_cast<First*>(this));
        } else {
            ((iid == win::IidOf<Interfaces>() && !*object
                  ? void(*object = static_cast<Interfaces*>(this))
                  : void()),
             ...);
            if (!*object) *object = QueryMore(iid);
        }
        if (!*object) return win::E_NOINTERFACE;
        AddRef();
        return win::S_OK;
    }
    win::ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    win::ULONG Release() override {
        win::ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

  protected:
    virtual ~ComObject() = default;
    // Interfaces beyond the listed ones (a base interface of one of them, say IDispatch of a
    // dual interface); null when there is none.
    virtual void* QueryMore(win::REFIID) { return nullptr; }
    win::ULONG RefCount() const { return refs_.load(); }

  private:
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    std::atomic<win::ULONG> refs_{0};
};

// The counts that decide whether a server module may be unloaded: live objects and locks.
// Each server keeps its own (a static of the server's module).
struct ModuleCounts {
    std::atomic<win::LONG> objects{0};
    std::atomic<win::LONG> locks{0};
    // S_OK when nothing keeps the module, else S_FALSE: DllCanUnloadNow's answer.
    win::HRESULT CanUnloadNow() const {
        return objects.load() == 0 && locks.load() == 0 ? win::S_OK : win::S_FALSE;
    }
};

// Counts a server's live object for the module's unload rule; a member or base of the object.
class CountedObject {
  public:
    explicit CountedObject(ModuleCounts& counts) : counts_(counts) { ++counts_.objects; }
    ~CountedObject() { --counts_.objects; }
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;

  private:
    ModuleCounts& counts_;
};

// A class factory for T, which must be constructible from ModuleCounts& (or default
// constructible). Aggregation is refused; a new object that lacks the interface is destroyed.
template <class T>
class ClassFactory final : public ComObject<win::IClassFactory> {
  public:
    explicit ClassFactory(ModuleCounts& counts) : counts_(counts) {}

    win::HRESULT CreateInstance(win::IUnknown* outer, win::REFIID iid, void** object) override {
        if (!object) return win::E_POINTER;
        *object = nullptr;
        if (outer) return win::CLASS_E_NOAGGREGATION;
        T* made = nullptr;
        if constexpr (std::is_constructible_v<T, ModuleCounts&>)
            made = new (std::nothrow) T(counts_);
        else
            made = new (std::nothrow) T();
        if (!made) return win::E_OUTOFMEMORY;
        made->AddRef();
        win::HRESULT hr = made->QueryInterface(iid, object);
        made->Release();
        return hr;
    }
    win::HRESULT LockServer(win::BOOL lock) override {
        if (lock)
            ++counts_.locks;
        else
            --counts_.locks;
        return win::S_OK;
    }

  private:
    ModuleCounts& counts_;
};

// DllGetClassObject for a server with the given class: a new factory for `clsid`, else
// CLASS_E_CLASSNOTAVAILABLE.
template <class T>
win::HRESULT GetClassObjectFor(win::REFCLSID wanted, win::REFCLSID clsid, win::REFIID iid,
                               void** object, ModuleCounts& counts) {
    if (!object) return win::E_POINTER;
    *object = nullptr;
    if (!(wanted == clsid)) return win::CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) ClassFactory<T>(counts);
    if (!factory) return win::E_OUTOFMEMORY;
    factory->AddRef();
    win::HRESULT hr = factory->QueryInterface(iid, object);
    factory->Release();
    return hr;
}

}  // namespace plat
