#pragma once

// The program's compiled-in resources (icons). They live in a static library,
// so every program that uses them registers them once before the first use.
namespace OrpexResources {
void Init();
}
