// Switching the window between Chinese and English.
#include "ORPEX.h"

void ORPEX::SlotLanguageChanged(int index)
{
    Q_UNUSED(index);
}
