#pragma once
// The plain types of one test, shared by the sample store and the record
// file: quantities, test modes, protocol types, a sample and a pause.
#include <array>

// Index of a measured quantity. Internal units: s, mV, mA, W, power factor,
// Hz, kWh (the three energies), mA (current sum).
enum SampleTupleIndex {
    TupleTime = 0,
    TupleVoltage = 1,
    TupleCurrent = 2,
    TuplePower = 3,
    TuplePowerFactor = 4,
    TupleFrequency = 5,
    TupleEValidEnergy = 6,   // active energy
    TupleETheoryEnergy = 7,  // apparent energy
    TupleEInvalidEnergy = 8, // reactive energy (apparent minus active)
    TupleCurrentSum = 9,
    TupleCount = 10
};

// The quantities a record file keeps of each sample: time to reactive
// energy (the current sum is computed again when a file is read).
constexpr int kStoredQuantities = 9;

enum EnumTestMode {
    TestModeNone = 0,
    TestModeNormal = 1,
    TestModeOneShot = 2,
    TestModeTrigger = 3,
    TestModeCurrentSum = 4
};

// Whether the views show quantity q (SampleTupleIndex) in a test of the mode,
// with energy calculated or not: the one rule of the desktop's tables and
// charts and of the pages, which get the list with the mode. Time, voltage
// and current always; power, power factor and frequency outside a
// current-sum test, the current sum only in one; the three energies while
// energy is calculated.
constexpr bool IsQuantityShown(EnumTestMode mode, bool bEnergy, int q)
{
    const bool bSum = mode == TestModeCurrentSum;
    switch (q) {
    case TuplePower:
    case TuplePowerFactor:
    case TupleFrequency:
        return !bSum;
    case TupleEValidEnergy:
    case TupleETheoryEnergy:
    case TupleEInvalidEnergy:
        return bEnergy;
    case TupleCurrentSum:
        return bSum;
    default:
        return q >= TupleTime && q < TupleCount;
    }
}

// Scaling variant of the meter's answer (chosen per device).
enum EnumProtocolType {
    ProtocolType1 = 1,
    ProtocolType2 = 2,
    ProtocolType3 = 3,
    ProtocolType4 = 4
};

// One sample or one trigger record, values in SampleTupleIndex order and
// internal units: 80 bytes, nothing besides (a test of ten million samples
// holds ten million of them).
struct SampleTuple {
    std::array<double, TupleCount> values{};
};

// The pause before a continued test: the index of the last sample before it,
// the gap, the end (time since the start at which the test went on) and the
// start (time of that last sample), in seconds; gap = end - start.
struct InterruptRecord {
    int iIndex = 0;
    double dbGap = 0.0;
    double dbEnd = 0.0;
    double dbStart = 0.0;
};
