#ifndef YRB_YTL_EXCEPTIONS_H
#define YRB_YTL_EXCEPTIONS_H

// Declared here rather than taken from <assert.h>, which hides it when NDEBUG
// is set: the library's checks stay on in release builds.
extern "C" void __assert_fail(const char* pAssertion, const char* pFile, unsigned int uiLine,
                              const char* pFunction) noexcept __attribute__((__noreturn__));

// A failure that was reported: its message is already in the thread's error
// text, so the exception itself carries nothing.
class T_YRB_Exception
{
};

// Storage could not be allocated. Deliberately unrelated to T_YRB_Exception:
// there is no error text to read for it.
class T_YRB_MemoryException
{
};

// The fatal assertion. It is always on (never built on assert(), which NDEBUG
// removes). The source name and line are passed by each check as fixed
// constants, so that the message stays the same whatever file includes the
// header and however the header's lines move.
#define YRB_VERIFY(Condition, SourceName, SourceLine)                                              \
    ((Condition) ? static_cast<void>(0)                                                            \
                 : ::__assert_fail(#Condition, SourceName, SourceLine, __PRETTY_FUNCTION__))

#endif
