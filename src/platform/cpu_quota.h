// The CPU time a Linux control group grants, read from the texts the
// system shows: where the process's group stands (/proc/self/cgroup and
// /proc/self/mountinfo) and its quota (cgroup v2's cpu.max, v1's
// cpu.cfs_quota_us and cpu.cfs_period_us). Functions of the texts alone,
// so that every form of them is tested on any system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumo {

// The CPUs that `quota` microseconds of CPU time in every `period` keep
// busy: the quotient rounded up, at least 1 (a quota of 1.5 CPUs lets two
// threads run most of the time); 0 when either is not above 0 (no limit).
int quota_cpus(long long quota, long long period);

// A cpu.max text (cgroup v2): "QUOTA PERIOD" or "max PERIOD", with its line
// end. The CPUs it grants; 0 for no limit or a text that tells none.
int cpu_max_cpus(std::string_view text);

// The texts of cpu.cfs_quota_us ("-1": no limit) and cpu.cfs_period_us
// (cgroup v1). The CPUs they grant; 0 for no limit or texts that tell none.
int cfs_cpus(std::string_view quota, std::string_view period);

// The folders that hold the quota files of the process's group, and those
// of the groups above it up to the top of the mounted hierarchy, innermost
// first: in cgroup v2 (v2 true: the line "0::PATH" of proc_cgroup, the
// mount of type cgroup2) or in the v1 hierarchy with the cpu controller
// (the line "N:...,cpu,...:PATH", the mount of type cgroup with the option
// cpu). The group's path is taken below the group the mount shows at its
// top (its root); a group outside it (in another namespace) leaves the top
// alone. Empty when the texts name no such group or mount.
std::vector<std::string> cgroup_folders(std::string_view proc_cgroup, std::string_view mountinfo,
                                        bool v2);

}  // namespace lumo
