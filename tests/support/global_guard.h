#ifndef TESTS_SUPPORT_GLOBAL_GUARD_H
#define TESTS_SUPPORT_GLOBAL_GUARD_H

// A replaceable global of the program (a clock, the file calls, a reader)
// that a test changes: the guard keeps its value and puts it back when it
// goes, however the test ends, so that the next test of the same process
// finds the program's own.
template <class T> class TGlobalGuard
{
public:
    explicit TGlobalGuard(T& Global) : m_Global(Global), m_Saved(Global) {}
    ~TGlobalGuard() { m_Global = m_Saved; }

    TGlobalGuard(const TGlobalGuard&) = delete;
    TGlobalGuard& operator=(const TGlobalGuard&) = delete;

private:
    T& m_Global;
    const T m_Saved;
};

#endif
