reachedLap(VEHICLE1, 2) & !lap -> raise(lap, forever); completedObjective(1); giveMoney(1000)
