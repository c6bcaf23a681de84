#include "band_turner.h"

#include "worker_thread.h"

namespace {

void placeBands(void* argument) {
    BandTurner& turner = *static_cast<BandTurner*>(argument);
    takeThreadLock(turner.lock);
    for (;;) {
        while (!turner.pending && !turner.ending) waitForCondition(turner.changed, turner.lock);
        if (!turner.pending) break;
        const uint8_t* const* rows = turner.rows;
        const uint32_t firstRow = turner.firstRow;
        const uint32_t count = turner.count;
        // The caller touches neither these rows nor the block while the band is pending.
        dropThreadLock(turner.lock);
        placeStoredRows(turner.placement, turner.block, rows, firstRow, count, turner.width);
        takeThreadLock(turner.lock);
        turner.pending = false;
        wakeAllWaiting(turner.changed);
    }
    dropThreadLock(turner.lock);
}

void releaseLock(BandTurner& turner) {
    destroyThreadCondition(turner.changed);
    destroyThreadLock(turner.lock);
    turner.changed = nullptr;
    turner.lock = nullptr;
}

}  // namespace

bool startBandTurner(BandTurner& turner, const TurnPlacement& placement, uint8_t* block, uint32_t width,
                     unsigned processors) {
    turner = BandTurner{};
    turner.placement = placement;
    turner.block = block;
    turner.width = width;
    // On one processor the thread would only take turns with the decoder.
    if (processors < 2) return false;
    turner.lock = createThreadLock();
    turner.changed = createThreadCondition();
    if (turner.lock != nullptr && turner.changed != nullptr) {
        turner.thread = startWorkerThread(placeBands, &turner);
    }
    if (turner.thread == nullptr) releaseLock(turner);
    return turner.thread != nullptr;
}

void turnBand(BandTurner& turner, const uint8_t* const* rows, uint32_t firstRow, uint32_t count) {
    if (turner.thread == nullptr) {
        placeStoredRows(turner.placement, turner.block, rows, firstRow, count, turner.width);
        return;
    }
    takeThreadLock(turner.lock);
    while (turner.pending) waitForCondition(turner.changed, turner.lock);
    turner.pending = true;
    turner.rows = rows;
    turner.firstRow = firstRow;
    turner.count = count;
    wakeAllWaiting(turner.changed);
    dropThreadLock(turner.lock);
}

void finishBandTurner(BandTurner& turner) {
    if (turner.thread == nullptr) return;
    takeThreadLock(turner.lock);
    turner.ending = true;
    wakeAllWaiting(turner.changed);
    dropThreadLock(turner.lock);
    waitForWorkerThread(turner.thread);
    releaseWorkerThread(turner.thread);
    turner.thread = nullptr;
    releaseLock(turner);
}
