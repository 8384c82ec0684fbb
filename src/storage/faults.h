// Fault injection for the test build (KEL_FAULTS): the N-th allocation of a
// run fails on purpose, once, so that tests can reach every place where the
// interpreter meets exhausted memory. N comes from KEL_FAIL_AT when the
// interpreter arms the counter; allocations before that are not counted.
// With KEL_FAULT_LOG set, the count of allocations made (at a normal end)
// and the allocation that was made to fail are written to that file.
// Ordinary builds compile none of it: InjectFault is then always false.
#pragma once

enum AllocKind { PageAlloc, HostAlloc };

#ifdef KEL_FAULTS
void ArmFaults();
// True when this allocation is the one that must fail; counts it.
bool InjectFault(AllocKind kind);
// Allocations made while paused (by the test build's own checks) are
// neither counted nor failed.
void PauseFaults(bool paused);
// Writes the count to the log now, for an end that skips the exit handlers.
void LogFaultCount();
#else
inline void ArmFaults() {}
inline bool InjectFault(AllocKind) { return false; }
inline void PauseFaults(bool) {}
inline void LogFaultCount() {}
#endif
