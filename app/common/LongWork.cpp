#include "LongWork.h"

LongWork::~LongWork() = default;
