#ifndef TESTS_SUPPORT_PROFILE_SCREEN_UP_H
#define TESTS_SUPPORT_PROFILE_SCREEN_UP_H

// The 2D profile screen in a CU's journal. The screen queries the EM sensor
// as it opens; the general settings' preview queries it as well, but
// switches the EM values right after each query, at most a poll later. The
// remote control's button polls and the battery reads go on beside
// whatever screen is up.

#include "sim/cu_simulator.h"

#include <vector>

namespace profile_screen
{
const unsigned short BUTTONS = 93, BATTERY = 77, EM_QUERY = 65, EM_SWITCH = 96;
}

// The screen is up and waiting for its start: its query is the CU's last
// command but for polls and battery reads, a few polls back.
inline bool ProfileScreenIsUp(const std::vector<TCuJournalEntry>& Journal)
{
    using namespace profile_screen;
    const size_t POLLS_AFTER_QUERY = 3;
    size_t szPolls = 0;
    for (auto Entry = Journal.rbegin(); Entry != Journal.rend(); ++Entry)
    {
        if (Entry->wCode == BUTTONS)
            ++szPolls;
        else if (Entry->wCode != BATTERY)
            return Entry->wCode == EM_QUERY && szPolls >= POLLS_AFTER_QUERY;
    }
    return false;
}

// The screen's own EM queries: those no switch follows.
inline size_t ProfileScreenEmQueries(const std::vector<TCuJournalEntry>& Journal)
{
    using namespace profile_screen;
    std::vector<unsigned short> Codes;
    for (const TCuJournalEntry& Entry : Journal)
        if (Entry.wCode != BATTERY && Entry.wCode != BUTTONS)
            Codes.push_back(Entry.wCode);
    size_t szQueries = 0;
    for (size_t szAt = 0; szAt < Codes.size(); ++szAt)
        if (Codes[szAt] == EM_QUERY && (szAt + 1 == Codes.size() || Codes[szAt + 1] != EM_SWITCH))
            ++szQueries;
    return szQueries;
}

#endif
