// Firing: the ball leaves the shooter's muzzle with the offset of the live
// cursor as its velocity, and the turn passes at once.
#pragma once

// Shooter 1 fires from the left cannon, shooter 2 from the right one.
void FireShot(int shooter);
