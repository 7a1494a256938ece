// A control group's CPU quota read from the texts of its files, as the
// kernel writes them and as containers show them.
#include "platform/cpu_quota.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumo {
namespace {

TEST(CpuMaxCpus, ReadsTheQuotaOfCgroupV2) {
  struct Case {
    const char* text;
    int cpus;
  } cases[] = {
      {"max 100000\n", 0},     // no limit
      {"200000 100000\n", 2},  // docker --cpus=2
      {"150000 100000\n", 2},  // 1.5 CPUs keep two threads busy part of the time
      {"50000 100000\n", 1},   // half a CPU is still one
      {"100000 100000\n", 1},  // exactly one
      {"1600000 100000", 16},  // no line end
      {"  300000   100000 \n", 3},
      {"20000 10000\n", 2},    // another period
      {"100001 100000\n", 2},  // a microsecond over: rounded up
      {"max\n", 0},            // no period: the quota alone tells nothing
      {"", 0},                 // an empty or unreadable file
      {"200000\n", 0},
      {"-1 100000\n", 0},
      {"0 100000\n", 0},
      {"200000 0\n", 0},
      {"abc 100000\n", 0},
      {"200000 100000 7\n", 0},              // a third word: not this format
      {"99999999999999999999 100000\n", 0},  // past any count
  };
  for (const Case& c : cases) EXPECT_EQ(cpu_max_cpus(c.text), c.cpus) << "[" << c.text << "]";
}

TEST(CfsCpus, ReadsTheQuotaOfCgroupV1) {
  struct Case {
    const char* quota;
    const char* period;
    int cpus;
  } cases[] = {
      {"-1\n", "100000\n", 0},  // no limit
      {"200000\n", "100000\n", 2}, {"250000\n", "100000\n", 3}, {"10000\n", "100000\n", 1},
      {"400000", "100000", 4},     {"", "100000\n", 0},  // unreadable
      {"200000\n", "", 0},         {"200000\n", "0\n", 0},      {"0\n", "100000\n", 0},
      {"2e5\n", "100000\n", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cfs_cpus(c.quota, c.period), c.cpus) << "[" << c.quota << "] [" << c.period << "]";
}

TEST(QuotaCpus, RoundsUpWithoutOverflow) {
  EXPECT_EQ(quota_cpus(1, 1000000), 1);
  EXPECT_EQ(quota_cpus(9223372036854775807LL, 1), 2147483647);
  EXPECT_EQ(quota_cpus(9223372036854775807LL, 100000), 2147483647);
  EXPECT_EQ(quota_cpus(-5, 100000), 0);
}

// The mounts of a host with both hierarchies (v1 controllers, v2 without
// them at /sys/fs/cgroup/unified), of a container in its own namespace
// (v2 at /sys/fs/cgroup, its group shown as "/"), and of a v1 container
// without one (its group's path begins with the mount's root).
constexpr const char* HYBRID_MOUNTS =
    "25 30 0:23 / /sys rw,nosuid - sysfs sysfs rw\n"
    "36 25 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "37 36 0:33 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
    "39 36 0:35 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
    "45 36 0:41 / /sys/fs/cgroup/systemd rw,relatime shared:9 - cgroup cgroup "
    "rw,xattr,name=systemd\n"
    "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime shared:10 - cgroup2 cgroup2 rw\n";
constexpr const char* V2_MOUNTS =
    "612 611 0:26 / /sys/fs/cgroup ro,nosuid,nodev,noexec,relatime - cgroup2 cgroup rw\n";
constexpr const char* DOCKER_V1_MOUNTS =
    "700 690 0:30 /docker/4f1e /sys/fs/cgroup/cpu,cpuacct ro,nosuid master:11 - cgroup cgroup "
    "rw,cpu,cpuacct\n"
    "701 690 0:31 /docker/4f1e /sys/fs/cgroup/cpuset ro,nosuid master:12 - cgroup cgroup "
    "rw,cpuset\n";

TEST(CgroupFolders, FindsTheGroupAndThoseAboveIt) {
  using Folders = std::vector<std::string>;
  struct Case {
    const char* what;
    const char* proc_cgroup;
    const char* mountinfo;
    bool v2;
    Folders folders;
  } cases[] = {
      {"v2, a service's group",
       "0::/system.slice/lumo.service\n",
       V2_MOUNTS,
       true,
       {"/sys/fs/cgroup/system.slice/lumo.service", "/sys/fs/cgroup/system.slice",
        "/sys/fs/cgroup"}},
      {"v2, a container's own namespace", "0::/\n", V2_MOUNTS, true, {"/sys/fs/cgroup"}},
      {"v2, a group outside the namespace",
       "0::/../../user.slice\n",
       V2_MOUNTS,
       true,
       {"/sys/fs/cgroup"}},
      {"v2 asked of v1 lines", "4:cpu,cpuacct:/a\n", V2_MOUNTS, true, {}},
      {"v2 without its mount", "0::/a\n", DOCKER_V1_MOUNTS, true, {}},
      {"hybrid: v2 mounted apart",
       "1:cpu,cpuacct:/user.slice\n0::/user.slice/s\n",
       HYBRID_MOUNTS,
       true,
       {"/sys/fs/cgroup/unified/user.slice/s", "/sys/fs/cgroup/unified/user.slice",
        "/sys/fs/cgroup/unified"}},
      {"hybrid: v1 cpu, not cpuset or cpuacct alone",
       "5:cpuset:/x\n3:cpuacct:/y\n4:cpu,cpuacct:/user.slice/\n0::/\n",
       HYBRID_MOUNTS,
       false,
       {"/sys/fs/cgroup/cpu,cpuacct/user.slice", "/sys/fs/cgroup/cpu,cpuacct"}},
      {"hybrid: a named hierarchy is no controller",
       "1:name=systemd:/a\n",
       HYBRID_MOUNTS,
       false,
       {}},
      {"v1 container: its group at the mount's top",
       "4:cpu,cpuacct:/docker/4f1e\n",
       DOCKER_V1_MOUNTS,
       false,
       {"/sys/fs/cgroup/cpu,cpuacct"}},
      {"v1 container: a group below it",
       "4:cpu,cpuacct:/docker/4f1e/inner\n",
       DOCKER_V1_MOUNTS,
       false,
       {"/sys/fs/cgroup/cpu,cpuacct/inner", "/sys/fs/cgroup/cpu,cpuacct"}},
      {"v1 container: a group beside it (a prefix of a name is not its root)",
       "4:cpu,cpuacct:/docker/4f1e2\n",
       DOCKER_V1_MOUNTS,
       false,
       {"/sys/fs/cgroup/cpu,cpuacct"}},
      {"a mount point with a blank",
       "0::/g\n",
       "9 1 0:5 / /mnt/cg\\040two rw - cgroup2 none rw\n",
       true,
       {"/mnt/cg two/g", "/mnt/cg two"}},
      {"a hierarchy mounted at /",
       "0::/g/h\n",
       "9 1 0:5 / / rw - cgroup2 none rw\n",
       true,
       {"/g/h", "/g", "/"}},
      {"no texts", "", "", true, {}},
      {"a broken line", "0:/\n", V2_MOUNTS, true, {}},
      {"a broken mount line", "0::/\n", "612 611 0:26 /\n", true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cgroup_folders(c.proc_cgroup, c.mountinfo, c.v2), c.folders) << c.what;
}

}  // namespace
}  // namespace lumo
