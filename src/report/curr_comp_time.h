#pragma once
// The report's CurrCompTime value: the UTC hour minus the local hour.
#include <ctime>

// Not corrected across midnight: with local time five hours behind UTC it is
// 5 until local 18:59 and -19 from 19:00; the server expects it that way.
int CurrCompTime(std::time_t now);
