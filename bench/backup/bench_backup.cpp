// bench_backup: the backup log store's costs and the client's share of one backup.
#include "bench_store.h"
#include "bench_timing.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "bench_backup: no temporary folder\n");
        return 1;
    }
    corvane::bench::printHeader();
    corvane::bench::benchBackupLogStore(work.path());
    return 0;
}
