// The processors this process may use: its affinity mask and its control group's CPU quota.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TS50
{

// Processors the process may run on at once: the processors of its affinity mask, fewer when a control
// group's CPU quota allows less time than that (a quota of 1.5 processors counts as 2). One at least.
int UsableProcessors();

// The same, with the control-group files read under `root` in place of "/" (for tests) and the affinity
// mask's processors given.
int UsableProcessors(int affinityProcessors, const std::string& root);

// The processors a quota stands for, rounded up: the text of a version-2 "cpu.max" ("max 100000",
// "150000 100000"), or of version 1's "cpu.cfs_quota_us" and "cpu.cfs_period_us" side by side with a space
// between. 0 when there is no limit or the text is not one.
int QuotaProcessors(const std::string& quotaAndPeriod);

// Asks the scheduler to run the calling thread in slices of about this length: a thread that works in
// short bursts then gets a processor soon after it wakes on a busy machine rather than a long slice
// later, at the same share of processor time. False where the system takes no such request.
bool RequestShortSlice(uint64_t nanoseconds);

// The processors of the calling thread's affinity mask, in order; empty where the system does not say.
std::vector<int> AffinityProcessorList();

// The processor helper thread `worker` (from 1) of a pool keeps to: each helper one of its own among
// `processors`, the first ones on those after `avoid` (the processor of the thread that hands them
// work, busy meanwhile with work of its own), going round, the last one on `avoid` itself (for while
// that thread waits on them). -1 when there are not enough for one each: that helper is left to the
// scheduler.
int HelperProcessor(const std::vector<int>& processors, int avoid, int worker);

// Keeps the calling thread to these processors / to one. False where the system takes no such request
// or none of them is one it has.
bool KeepToProcessors(const std::vector<int>& processors);
bool KeepToProcessor(int processor);

// The processor the calling thread runs on now, -1 where the system does not say.
int CurrentProcessor();

} // namespace TS50
