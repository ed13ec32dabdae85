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

// Places in messages. The fatal assertion, YRB_CHECK_AT, ThrowFailureCondition
// and TTerminationException print a source name and a line number. Both are
// part of the message text, which logs and the people who read them know, not
// positions in the code: the message stays the same whatever file includes a
// header and however a file's lines move. Each file names its places once, as
// constants at its top under the comment "Places named in messages: part of
// the message text, not lines of this file." (in a header, prefixed with
// YRB_ and the header's name), and passes no bare numbers.

// The fatal assertion. It is always on (never built on assert(), which NDEBUG
// removes).
#define YRB_VERIFY(Condition, SourceName, SourceLine)                                              \
    ((Condition) ? static_cast<void>(0)                                                            \
                 : ::__assert_fail(#Condition, SourceName, SourceLine, __PRETTY_FUNCTION__))

#endif
