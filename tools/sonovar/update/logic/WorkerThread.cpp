/*
 * Runs a routine on a platform thread and stops it again. The thread works on the WorkerThread
 * record itself, so the record must stay in place until joinThread returns.
 */
#include "sonovar/update/logic/WorkerThread.h"

namespace
{
void runWorker(void* parameter)
{
    WorkerThread* worker = static_cast<WorkerThread*>(parameter);
    worker->routine(worker->argument, worker->stopRequested);
}
}

WorkerThread::~WorkerThread()
{
    joinThread(*this);
}

bool startThread(WorkerThread& worker)
{
    return platformStartThread(worker.thread, kWorkerStackBytes, worker.name.c_str(), runWorker, &worker);
}

void joinThread(WorkerThread& worker)
{
    if (!worker.thread.running)
        return;
    // Must precede the join, which would otherwise last until the routine finished by itself.
    worker.stopRequested.request();
    platformJoinThread(worker.thread);
}
