#ifndef YRB_YTL_TERMINATION_H
#define YRB_YTL_TERMINATION_H

// Unwinds a thread or a chain of nested message loops once a stop was asked
// for. It adds nothing to the error text and its catchers show nothing.
class TTerminationException
{
public:
    TTerminationException(const char* pSourceName, int iLine)
        : m_pSourceName(pSourceName), m_iLine(iLine)
    {
    }

    const char* m_pSourceName;
    int m_iLine;
};

#endif
