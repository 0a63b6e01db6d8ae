// bench_backup: the backup log store's costs and the client's share of one backup.
#include "bench_client_backup.h"
#include "bench_store.h"
#include "bench_timing.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    // Loopback only, and no screen needed.
    qputenv("CORVANE_DISCOVERY", "127.0.0.1:9");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_backup: no temporary folder\n");
        return 1;
    }
    corvane::bench::printHeader();
    corvane::bench::benchBackupLogStore(work.path());
    corvane::bench::benchClientBackup(work.path());
    return 0;
}
