/*
 * Defines the single shared instance of the constants other modules read.
 */
#include "YRB_YTL/common_consts.h"

TCommonConsts g_CommonConsts;
