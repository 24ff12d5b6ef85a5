// Race progress of one simulation sub-step: each vehicle's checkpoint
// crossings with split, lap and total times, the course point it is on and
// how far along it, the time estimate to that point's end, the standings of
// all vehicles, bonus laps, and the race clock.
//
// The checkpoints are the situation's copies: as placed for race type 1, the
// widened ones otherwise. Lap and checkpoint numbers that lie outside the
// vehicle's tables (20 laps of 32 checkpoints) record no time; course point
// numbers are kept within the current course.
#pragma once

struct SSimList;
class CVehicle;

constexpr int kMaxStaged = 90;  // checkpoint crossings a vehicle counts

// One sub-step: for every vehicle (last entry first, not with race type 0)
// its checkpoint (until it has done the race's laps) and its course
// position; then the standings; then the race clock by the unscaled sub-step.
void updateRaceProgress(const SSimList& list);
// Whether the vehicle crosses its next checkpoint through the checkpoint's
// back face in this sub-step; records the split time back-dated to the
// moment of crossing and counts the checkpoint. Nothing in scored races or
// while a replay plays back under the VCR.
void checkCheckpointCrossing(CVehicle* vehicle);
// Counts the vehicle's next checkpoint as crossed; after the lap's last one
// completes the lap (lap time, total, fastest lap, bonus lap) and announces
// it. Also called by the network game.
void advanceCheckpoint(CVehicle* vehicle);
// The network game's step of a vehicle another machine drives: its next
// checkpoint counts as crossed now, its split taken from the race clock as a
// crossing seen here would give it (never below 0), then as advanceCheckpoint.
void stepCheckpointNow(CVehicle* vehicle);
// Re-places the vehicle on the course (nearest point of the computer
// drivers' course) when it is more than 160 ft beside its course point or
// well past its end. Not with race type 1.
void syncCoursePosition(CVehicle* vehicle);
// Estimated seconds to the end of the vehicle's course point.
float timeToCoursePointEnd(CVehicle* vehicle);
// Moves the vehicle to the next course point once it is within the point's
// end distance of its end line; sets the computer drivers' speed factor.
void advanceCoursePoint(CVehicle* vehicle);
// How far along its current course point the vehicle is into
// segmentFraction (0 start, 1 end); a point of no length leaves it.
void updateSegmentFraction(CVehicle* vehicle);
// The race positions of the situation's vehicles (bubble sort, equal
// vehicles keep their order); a leader that loses the lead ends the bonus lap.
void updateStandings();
// The standings orders: -1 when a ranks before b, 1 after, 0 equal.
// By score (the first lap time, larger first):
int compareScores(const CVehicle& a, const CVehicle& b);
// By laps, then for two finished vehicles the smaller total time, otherwise
// progress count, course points passed and the fraction along the current one.
int compareRaceOrder(const CVehicle& a, const CVehicle& b);
