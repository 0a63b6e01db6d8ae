#include "core/session/process_protection.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// In a child of its own, so the test process stays as it was: 1 when the child ended
// non-dumpable with core size 0, 2 when it stayed dumpable.
int protectionInAChild(bool allowDumps)
{
    const pid_t child = fork();
    if (child == 0) {
        if (allowDumps)
            qputenv("CORVANE_ALLOW_DUMPS", QByteArray("1"));
        else
            qunsetenv("CORVANE_ALLOW_DUMPS");
        corvane::protectProcessMemory();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const int dumpable = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        _exit(dumpable == 0 && core.rlim_cur == 0 ? 1 : dumpable == 1 ? 2 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(ProcessProtection, NonDumpableUnlessAskedForProfiling)
{
    EXPECT_EQ(protectionInAChild(false), 1);
    EXPECT_EQ(protectionInAChild(true), 2);
}
