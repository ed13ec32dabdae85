#ifndef YRB_APP_RECORD_LISTS_H
#define YRB_APP_RECORD_LISTS_H

// Lists of the configuration's records (antennas, wheels, languages, colour
// maps) as the screens offer them to choose from: one row per record, in the
// configuration's order, its name in the first cell.

#include "YRB_SDL/list_control.h"
#include "YRB_YTL/list.h"
#include "app/cfg.h"

#include <cstddef>

// The list emptied and filled, the row of the selected record selected (no
// row when it is not listed).
template <class T>
void FillList(TListSDL_Control& List, const TList<T>& Records, const T* pSelected)
{
    List.Clear();
    for (TListConstIterator<T> Iter = Records.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        List.SetItem(List.AddItem(false), 0, Iter->m_Name);
    unsigned uPosition = 0;
    List.SelectItem(PositionOf(Records, pSelected, uPosition) ? uPosition : YRB_NPOS, true);
}

// The record of a row; null for a row past the records.
template <class T> const T* RecordAt(const TList<T>& Records, size_t szRow)
{
    size_t szIndex = 0;
    for (TListConstIterator<T> Iter = Records.GetFirst(); Iter.IsValid(); Iter = Iter.GetNext())
        if (szIndex++ == szRow)
            return &*Iter;
    return nullptr;
}

#endif
