/*
 * The default CancelNow simply calls Cancel.
 */
#include "LongWork.h"

LongWork::~LongWork() = default;

void LongWork::CancelNow()
{
    Cancel();
}
