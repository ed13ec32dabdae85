#ifndef YRB_YTL_GLOBALS_H
#define YRB_YTL_GLOBALS_H

#include "YRB_YTL/array.h"
#include "YRB_YTL/suspendable.h"
#include "YRB_YTL/ystring.h"

// A module's global state. Reference counted: the first Initialize starts its
// sub-modules in the order they were added, then the module itself; the last
// UnInitialize stops it and releases the sub-modules in reverse. A failure
// while starting rolls back everything that call started.
//
// Module objects are static singletons and are never uninitialised by their
// destructor.
class TGlobals : public TSuspendable
{
public:
    explicit TGlobals(const char* pName);

    TGlobals(const TGlobals&) = delete;
    TGlobals& operator=(const TGlobals&) = delete;

    void AddSubGlobals(TGlobals& SubGlobals);
    void Initialize();
    void UnInitialize();

    size_t GetRefCount() const { return m_szRefCount; }
    const YString& GetName() const { return m_Name; }

    // A module that is not initialised cannot be suspended or resumed.
    bool OnSuspend() override;
    bool OnResume() override;

    virtual void OnUninitialize() = 0;
    virtual void OnInitialize() = 0;
    virtual bool OnPreUpdate() { return true; }
    virtual void OnUpdate() {}
    virtual void OnPostUpdate(bool) {}
    virtual bool OnPreRender() const { return true; }
    virtual void OnRender() const {}
    virtual void OnPostRender(bool) const {}
    virtual void OnChangeMode() {}
    virtual void OnTerminate() {}

protected:
    ~TGlobals() = default;

    void InternalInitialize();
    void InternalUninitialize();

private:
    void InitializeSubGlobals();
    void CallOrReplaceFailure(void (TGlobals::*pStep)(), const char* pFailure);

    size_t m_szRefCount;
    bool m_bInitializing;
    YString m_Name;
    TArray<TGlobals*, true> m_SubGlobals;
    size_t m_szNInitializedSubGlobals;
};

// A module that only groups its sub-modules.
class TModuleGlobals : public TGlobals
{
public:
    using TGlobals::TGlobals;

    void OnInitialize() override {}
    void OnUninitialize() override {}
};

// Holds one module initialised for the life of a scope.
class TGlobalsInitializer
{
public:
    TGlobalsInitializer() = default;
    explicit TGlobalsInitializer(TGlobals& Globals) { Allocate(Globals); }
    ~TGlobalsInitializer() { Release(); }

    TGlobalsInitializer(const TGlobalsInitializer&) = delete;
    TGlobalsInitializer& operator=(const TGlobalsInitializer&) = delete;

    // When Initialize throws, nothing is held.
    void Allocate(TGlobals& Globals);
    void Release();

private:
    TGlobals* m_pGlobals = nullptr;
};

#endif
