#ifndef TESTS_SUPPORT_PROFILE_SCREEN_UP_H
#define TESTS_SUPPORT_PROFILE_SCREEN_UP_H

// Whether a CU's journal shows the 2D profile screen up and waiting for its
// start: its query for an EM sensor is the CU's last command but for the
// remote control's button polls and the battery reads, a few polls back.
// The general settings' preview queries the sensor as well, but switches it
// right after each query, at most a poll later.

#include "sim/cu_simulator.h"

#include <vector>

inline bool ProfileScreenIsUp(const std::vector<TCuJournalEntry>& Journal)
{
    const unsigned short BUTTONS = 93, BATTERY = 77, EM_QUERY = 65;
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

#endif
