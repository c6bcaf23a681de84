#pragma once
#include <cstdint>

#include "picture_turn.h"

struct WorkerThread;
struct ThreadLock;
struct ThreadCondition;

// Places the bands of a turned picture (placeStoredRows) on a thread of its own, so that the caller
// decodes the next band into its other buffer meanwhile. With one processor, or where the thread or
// its lock cannot be had, each band is placed in the caller instead.
struct BandTurner {
    TurnPlacement placement;
    uint8_t* block = nullptr;
    uint32_t width = 0;
    WorkerThread* thread = nullptr;
    ThreadLock* lock = nullptr;
    ThreadCondition* changed = nullptr;
    // The band handed over and not yet placed, under the lock.
    bool pending = false;
    const uint8_t* const* rows = nullptr;
    uint32_t firstRow = 0;
    uint32_t count = 0;
    bool ending = false;  // no more bands come: the thread ends once nothing is pending
};

// Readies the turner for a picture placed into `block`; a thread is started where it can help.
// Returns whether bands are placed on it.
bool startBandTurner(BandTurner& turner, const TurnPlacement& placement, uint8_t* block, uint32_t width,
                     unsigned processors);

// Hands over `count` stored rows from `firstRow` on (as placeStoredRows takes them). It returns once
// every band handed over before is placed, so that their buffers may be filled again; the rows of
// this band stay in use until the next call or finishBandTurner.
void turnBand(BandTurner& turner, const uint8_t* const* rows, uint32_t firstRow, uint32_t count);

// Returns once every band handed over is placed, with the thread ended and its lock released.
// Does nothing for a turner never started or already finished.
void finishBandTurner(BandTurner& turner);
