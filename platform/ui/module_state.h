// Module state of a control's deliverable: one instance per thread, shared by every control of
// the deliverable on that thread, as a Visual Basic component keeps its module variables per
// thread. The deliverable declares one ModuleState at namespace scope in its own source; each
// thread's instance is made at its first use and destroyed when the thread ends or the module
// unloads (the ModuleState itself is destroyed), whichever comes first.
#pragma once

namespace plat::ui {

namespace detail {
using SlotCreate = void* (*)();
using SlotDestroy = void (*)(void*);
// The calling thread's instance for `owner`, made with `create` on first use.
void* ThreadModuleSlot(const void* owner, SlotCreate create, SlotDestroy destroy);
// Destroys the calling thread's instance for `owner` (if any).
void ResetThreadModuleSlot(const void* owner);
// Destroys every thread's instance for `owner`.
void ReleaseModuleSlots(const void* owner);
}  // namespace detail

template <class T>
class ModuleState {
  public:
    ModuleState() = default;
    ~ModuleState() { detail::ReleaseModuleSlots(this); }
    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    T& Get() { return *static_cast<T*>(detail::ThreadModuleSlot(this, &Create, &Destroy)); }
    T* operator->() { return &Get(); }
    // Drops this thread's instance; the next use makes a new one.
    void Reset() { detail::ResetThreadModuleSlot(this); }

  private:
    static void* Create() { return new T(); }
    static void Destroy(void* p) { delete static_cast<T*>(p); }
};

}  // namespace plat::ui
