// The sample mission: a lap of the four gates, then the marker.
!started -> raise(started, forever); Message("Pass the four checkpoints")
reachedCheckpoint(VEHICLE1, 2) & !half -> raise(half, forever); Message("Two gates to go")
// Passing the fourth gate completes the lap.
reachedLap(VEHICLE1, 2) & !lap -> raise(lap, forever); completedObjective(1); displayObjective(2)
lap & !marker & objectsIntersect(MARKER, VEHICLE1) -> goto found
objectsIntersect(SECRET, VEHICLE1) & !secret -> raise(secret, forever); foundSecret(1)
goto end
:found raise(marker, forever); completedObjective(2); giveMoney(5000); unlockMission(gates2.msn)
:end
