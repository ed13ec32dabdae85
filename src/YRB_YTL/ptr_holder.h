#ifndef YRB_YTL_PTR_HOLDER_H
#define YRB_YTL_PTR_HOLDER_H

#include "YRB_YTL/exceptions.h"

// Places named in messages: part of the message text, not lines of this file.
constexpr const char* YRB_PTR_HOLDER_SOURCE = "YRB_YTL/ptr_holder";
constexpr int YRB_PTR_HOLDER_ARROW_LINE = 95;

// Destroys one object made with new; for class types its virtual destructor runs.
struct cpp_ptr_deleter
{
    template <class T> void operator()(T* pData) const { delete pData; }
};

// Frees a block of plain values made with new[] (number arrays kept in a holder).
struct cpp_array_deleter
{
    template <class T> void operator()(T* pData) const { delete[] pData; }
};

// Owns at most one heap object and destroys it when destroyed or given another.
// Holds nothing but the pointer, so arrays may move holders bitwise.
template <class T, class deleter = cpp_ptr_deleter> class TPtrHolder
{
public:
    TPtrHolder() : m_pData(nullptr) {}
    explicit TPtrHolder(T* pData) : m_pData(pData) {}

    // A copy owns a clone made by the object's virtual CreateCopy(), so no two
    // holders own the same object.
    TPtrHolder(const TPtrHolder& Other) : m_pData(Other.CreateCopy()) {}

    TPtrHolder& operator=(const TPtrHolder& Other)
    {
        if (this != &Other)
            Set(Other.CreateCopy());
        return *this;
    }

    ~TPtrHolder() { Set(nullptr); }

    // Setting the pointer already owned changes nothing.
    void Set(T* pData)
    {
        if (pData == m_pData)
            return;
        deleter()(m_pData);
        m_pData = pData;
    }

    // The caller takes the object; the holder becomes empty and deletes nothing.
    T* HandOut()
    {
        T* pData = m_pData;
        m_pData = nullptr;
        return pData;
    }

    T* Get() const { return m_pData; }

    T* operator->() const
    {
        YRB_VERIFY(m_pData, YRB_PTR_HOLDER_SOURCE, YRB_PTR_HOLDER_ARROW_LINE);
        return m_pData;
    }

private:
    T* CreateCopy() const { return m_pData ? m_pData->CreateCopy() : nullptr; }

    T* m_pData;
};

#endif
