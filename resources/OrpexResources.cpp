#include "OrpexResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used from the global namespace.
static void InitOrpexResourceFile()
{
    Q_INIT_RESOURCE(orpex);
}

void OrpexResources::Init()
{
    static const bool done = (InitOrpexResourceFile(), true);
    Q_UNUSED(done);
}
