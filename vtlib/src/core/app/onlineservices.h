// What start-up, the window procedure and the timer ask of the online services.
#pragma once

#include <cstdint>

namespace TS50
{
// What start-up, the window procedure and the timer ask of the online services (the portal bridges). Placeholders until the online-services layer lands: the bridges only record that
// they were started and never pause the game.
void StartVopPortal();
void StartQuarnPortal();
void StartOrvelPortal();
// Total milliseconds the hosting portal held the game paused (0 unless the first or second bridge runs).
uint32_t GetPortalPausedTime();
// Which bridges were started, as bits 1, 2 and 4 (first, second, third portal).
int GetStartedPortals();
void ResetPortalsForTest();

} // namespace TS50
